// Swapping the installed link over to a staged release once the running copy has ended,
// and removing the release folders that a swap left behind.

#include "Platform/Bounded.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Updates/InstalledFiles.hpp"
#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SelfUpdate {

namespace {

// The link's target text; empty when `path` is not a link.
std::string linkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    return length > 0 && static_cast<size_t>(length) < sizeof buffer ? std::string(buffer, static_cast<size_t>(length))
                                                                      : std::string();
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Waits at most `patience` seconds for process `pid` to end; true when it has. A pid
// below 2 names no process to wait for (0 would name this process group to kill()).
bool waitForEnd(std::int32_t pid, double patience) {
    if (pid < 2) return true;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && errno == ESRCH) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(patience, 0.0));
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
            if (ready < 0 && errno == EINTR) continue;
            ::close(pidfd);
            return ready > 0;
        }
        // No pidfd here: look every tenth of a second.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        if (left <= 0) return false;
        ::usleep(static_cast<useconds_t>(std::min<long long>(left, 100) * 1000));
    }
}

// The waiting process's work: the link is replaced in one rename, so the installed path
// always names a whole copy; a failed rename drops the temporary link and leaves
// everything as it was. The folder the link named before goes only when the old program
// has ended; else it stays for the next start to remove.
[[noreturn]] void swapWhenEnded(const std::string& installedPath, const std::string& name, std::int32_t pid,
                                bool relaunch, double patience, const Product& product) {
    const bool ended = waitForEnd(pid, patience);
    const std::string parent = std::filesystem::path(installedPath).parent_path().string();
    const std::string old = linkTarget(installedPath);
    const std::string temporary = installedPath + ".swap-" + std::to_string(::getpid());
    if (::symlink(name.c_str(), temporary.c_str()) != 0) ::_exit(1);
    if (::rename(temporary.c_str(), installedPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        ::_exit(1);
    }
    syncFolder(parent);
    if (ended && formerRelease(parent, old, name, product)) TreeRemover::removeTree(parent, old);
    if (relaunch) {
        ProcessSpawn::Request start;
        start.executable = installedPath + "/bin/" + product.fileName;
        start.detach = ProcessSpawn::Detach::session;
        ProcessSpawn::start(start);
    }
    ::_exit(0);
}

// A process of its own, in a session of its own and not this process's child, that
// outlives this one: the caller is usually the program being replaced. Only this
// thread goes on in the child, which touches nothing other threads may hold but the
// allocator, and glibc keeps that usable across fork.
void startSwapProcess(const std::string& installedPath, const std::string& name, std::int32_t pid, bool relaunch,
                      double patience, const Product& product) {
    const pid_t first = ::fork();
    if (first < 0) throw Failure("the swap could not be started");
    if (first == 0) {
        ::setsid();
        const pid_t second = ::fork();
        if (second != 0) ::_exit(second > 0 ? 0 : 1);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
        const int null = ::open("/dev/null", O_RDWR);
        for (int stream = 0; stream < 3; ++stream) ::dup2(null, stream);
        ::close_range(3, ~0U, 0);
        swapWhenEnded(installedPath, name, pid, relaunch, patience, product);
    }
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure("the swap could not be started");
}

}  // namespace

bool releaseFolderName(const std::string& name, const Product& product) {
    const std::string head = product.fileName + "-";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return false;
    return versionNamesFolder(name.substr(head.size()));
}

bool formerRelease(const std::string& parent, const std::string& name, const std::string& current, const Product& product) {
    if (name == current || !releaseFolderName(name, product)) return false;
    struct stat st {};
    return ::lstat((parent + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> removeFormerReleases(const std::string& installedPath, const Product& product,
                                              const std::filesystem::path& proc) {
    const std::string current = linkTarget(installedPath);
    if (current.empty()) return {};
    const std::string parent = std::filesystem::path(installedPath).parent_path().string();
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(parent.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (formerRelease(parent, entry->d_name, current, product)) names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    std::vector<std::string> failures;
    for (const std::string& name : names) {
        if (!Relocation::users(parent + "/" + name, proc).empty()) continue;
        for (std::string& failure : TreeRemover::removeTree(parent, name).texts()) failures.push_back(std::move(failure));
    }
    return failures;
}

void swap(const std::string& installedPath, const std::string& staged, std::int32_t pid, bool relaunch,
          const Product& product, double patience) {
    struct stat st {};
    if (::lstat(installedPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) throw Failure(installedPath + " is not a link");
    const std::filesystem::path installed(installedPath);
    const std::string parent = installed.parent_path().string();
    if (::access(parent.c_str(), W_OK) != 0) throw Failure(parent + " is not writable");
    const std::string name = std::filesystem::path(staged).filename().string();
    if (!releaseFolderName(name, product)) throw Failure(staged + " is not a staged release");
    const std::string target = parent + "/" + name;
    if (::lstat(target.c_str(), &st) == 0) throw Failure(target + " is already there");

    // The copy lands under a temporary name first, so a half-copied release never
    // carries a release's name.
    std::string pattern = parent + "/." + product.fileName + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw Failure(parent + " is not writable");
    const std::string temporary = pattern;
    const auto dropTemporary = [&] { TreeRemover::removeTree(parent, std::filesystem::path(temporary).filename().string()); };
    Bounded::Result copied = Bounded::run("/bin/cp", {"-a", "--no-preserve=ownership", "--", staged + "/.", temporary + "/"}, 600);
    if (copied.status != 0) {
        dropTemporary();
        throw Failure("the release could not be copied to " + parent);
    }
    // The copy's own list names its files where they will be, the link it takes over and
    // the desktop's entry that starts it through that link (what the install listed): its
    // removal reads that list, and the list of the release it replaces goes with that one.
    std::vector<std::string> outside{installedPath};
    const std::string entry = Rename::desktopEntry(parent);
    if (InstalledFiles::entryStarts(entry, installedPath + "/bin/" + product.fileName)) outside.push_back(entry);
    if (!InstalledFiles::write(temporary, target, outside)) {
        dropTemporary();
        throw Failure("the list of the release's files could not be written in " + parent);
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        dropTemporary();
        throw Failure(target + ": " + TreeRemover::reason(error));
    }
    ::chmod(target.c_str(), 0755);
    try {
        startSwapProcess(installedPath, name, pid, relaunch, patience, product);
    } catch (const Failure&) {
        TreeRemover::removeTree(parent, name);
        throw;
    }
}

}  // namespace SelfUpdate
