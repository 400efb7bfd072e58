#include "TermCore/Host/ShellProcess.hpp"

#include "TermCore/Host/TermHostError.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace Term {

namespace {

struct SpawnParts {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnParts() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnParts() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

void ShellProcess::setSize(int master, int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master, TIOCSWINSZ, &size);
}

ShellProcess ShellProcess::start(const Start& start) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw TermHostError::socket(errno);
    auto fail = [master](int err) {
        ::close(master);
        throw TermHostError::socket(err);
    };
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) fail(errno);
    char slaveName[128];
    if (::ptsname_r(master, slaveName, sizeof slaveName) != 0) fail(errno);
    setSize(master, start.cols, start.rows);
    termios modes{};
    if (::tcgetattr(master, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(master, TCSANOW, &modes);
    }

    SpawnParts parts;
    // The child opens the terminal after becoming a session leader, which makes it the
    // controlling terminal; everything but 0 to 2 is closed before the program runs.
    posix_spawn_file_actions_addopen(&parts.actions, 0, slaveName, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&parts.actions, 0, 1);
    posix_spawn_file_actions_adddup2(&parts.actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&parts.actions, 3);
    if (!start.directory.empty()) posix_spawn_file_actions_addchdir_np(&parts.actions, start.directory.c_str());
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&parts.attributes, &none);
    posix_spawnattr_setsigdefault(&parts.attributes, &all);
    posix_spawnattr_setflags(&parts.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv{start.name};
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    auto args = pointers(argv);
    auto env = pointers(start.environment);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, start.program.c_str(), &parts.actions, &parts.attributes, args.data(), env.data());
    if (rc != 0) fail(rc);

    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        int err = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fail(err);
    }
    ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    return ShellProcess{pid, master, pidfd};
}

}  // namespace Term
