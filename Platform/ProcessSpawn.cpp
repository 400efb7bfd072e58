/*
 * Starts programs through posix_spawn, with every setting of the child prepared beforehand as file
 * actions and attributes. Both public ways of starting go through one internal function, which
 * returns a pid or an error number; one passes the error on in errno, the other throws it as text.
 * The piped way creates the pipes, spawns, opens a pidfd and only then hands the descriptors to a
 * move-only owner. Until that last step, each failure path has to close them itself.
 */
#include "Platform/ProcessSpawn.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace ProcessSpawn {

namespace {

bool setStream(posix_spawn_file_actions_t& actions, int given, int target) {
    // The null device is opened for reading as standard input and for writing as the other two
    // streams.
    if (given < 0) {
        return ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY,
                                                  0) == 0;
    }
    return ::posix_spawn_file_actions_adddup2(&actions, given, target) == 0;
}

// The started program's pid, or 0 with the reason in `error`.
pid_t spawn(const Request& request, int& error) {
    // The pointers borrow the request's strings, so the request must stay unchanged until
    // posix_spawn returns. Two arguments make four entries: the path, the two arguments and the
    // closing null.
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    if (request.environment) {
        environment.reserve(request.environment->size() + 1);
        for (const std::string& entry : *request.environment) environment.push_back(const_cast<char*>(entry.c_str()));
        environment.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    error = ::posix_spawn_file_actions_init(&actions);
    if (error != 0) return 0;
    posix_spawnattr_t attributes;
    error = ::posix_spawnattr_init(&attributes);
    if (error != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return 0;
    }

    // Blocked and ignored signals survive an exec, so without the empty mask and the full default
    // set the program would inherit whatever this process blocks or ignores.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool ownSession = request.detach == Detach::session;
    const short flags =
        static_cast<short>((ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP) | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The child performs file actions in the order they were added. Closing everything from 3 up
    // must therefore follow the three streams, since the given descriptors may themselves be 3 or
    // higher. The folder change also happens before the exec, so a relative executable path is
    // looked up from the working folder. Process group 0 means a new group whose id is the child's
    // pid.
    bool ready = setStream(actions, request.input, 0) && setStream(actions, request.output, 1) && setStream(actions, request.errors, 2) &&
                 ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                 (request.workingFolder.empty() ||
                  ::posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str()) == 0) &&
                 ::posix_spawnattr_setflags(&attributes, flags) == 0 &&
                 (ownSession || ::posix_spawnattr_setpgroup(&attributes, 0) == 0) &&
                 ::posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                 ::posix_spawnattr_setsigdefault(&attributes, &all) == 0;

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno. Any preparation step that
    // fails is reported as ENOMEM.
    error = ready ? ::posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(),
                                  request.environment ? environment.data() : environ)
                  : ENOMEM;
    if (error != 0) pid = 0;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

pid_t start(const Request& request) {
    int error = 0;
    const pid_t pid = spawn(request, error);
    // Set last, because the cleanup calls inside spawn could otherwise overwrite errno.
    if (error != 0) errno = error;
    return pid;
}

PipedChild::PipedChild(pid_t pid, int pidfd, int input, int output)
    : pid_(pid), pidfd_(pidfd), input_(input), output_(output) {}

// The source is left with pid 0 and descriptors of -1, so its destructor closes nothing that now
// belongs here.
PipedChild::PipedChild(PipedChild&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)) {}

PipedChild& PipedChild::operator=(PipedChild&& other) noexcept {
    // Without this test, assigning an object to itself would close its own descriptors.
    if (this != &other) {
        closeAll();
        pid_ = std::exchange(other.pid_, 0);
        pidfd_ = std::exchange(other.pidfd_, -1);
        input_ = std::exchange(other.input_, -1);
        output_ = std::exchange(other.output_, -1);
    }
    return *this;
}

PipedChild::~PipedChild() { closeAll(); }

// Each descriptor becomes -1 once closed, so a second call does nothing and cannot close a number
// that has been reused since.
void PipedChild::closeAll() {
    closeInput();
    if (output_ >= 0) ::close(output_);
    if (pidfd_ >= 0) ::close(pidfd_);
    output_ = pidfd_ = -1;
}

void PipedChild::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

int PipedChild::takeOutput() { return std::exchange(output_, -1); }

PipedChild startPiped(Request request) {
    // The application's ends are close-on-exec from the start (the child's ends are
    // duplicated onto 0 and 1 in the child, which clears the flag there); no other
    // thread's spawn can take them along in between.
    int in[2] = {-1, -1};
    // Starting at -1 lets closePipes run at any point: if the second pipe2 fails, only the first
    // pair is closed.
    int out[2] = {-1, -1};
    auto closePipes = [&] {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
    };
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        // Saved first, because closing the pipes may change errno.
        const int error = errno;
        closePipes();
        throw SpawnError(std::strerror(error));
    }
    // The request was taken by value, so these changes do not reach the caller's copy.
    request.input = in[0];
    request.output = out[1];
    int error = 0;
    const pid_t pid = spawn(request, error);
    if (pid == 0) {
        closePipes();
        throw SpawnError(std::strerror(error));
    }
    // Nobody but the caller reaps this child, so its pid names it until then.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The caller gets no handle to the child in this case, so it is killed and reaped here rather
    // than left running or as a zombie.
    if (pidfd < 0) {
        const int openError = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        closePipes();
        throw SpawnError(std::string("pidfd_open: ") + std::strerror(openError));
    }
    ::close(in[0]);
    ::close(out[1]);
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    // The child's ends are closed in this process by now; a write end kept open here would stop
    // the reader from ever seeing the end of the output. Non-blocking mode applies to the write
    // end alone, so the program's own standard input still blocks.
    return PipedChild(pid, pidfd, in[1], out[0]);
}

bool signalPidfd(int pidfd, int signal) {
    return pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

}  // namespace ProcessSpawn
