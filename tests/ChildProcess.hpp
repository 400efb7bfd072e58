#pragma once
// Runs a piece of a test in a forked child process, for checks between processes.

#include "Platform/ProcFs.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts `body` in a child; the child ends with its return value (1 when it throws).
inline pid_t startChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

// The child's exit status, or 128 + signal when a signal ended it.
inline int waitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Runs `body` in a child and waits for it; its exit status as waitChild gives it.
inline int runInChild(const std::function<int()>& body) { return waitChild(startChild(body)); }

// A started child that ends with the scope holding it: the destructor kills it (SIGKILL)
// and reaps it, so a test that stops at a failed assertion leaves nothing running that
// would hold its output open or wait for it forever. It stands for the pid wherever one
// is asked for; a child already waited for (waitChild, waitpid) is left alone, as the
// guard acts through a pidfd, which never reaches a later process given the same pid. A
// grandchild may be guarded too: it is killed, and reaped by its own parent.
class ChildGuard {
public:
    ChildGuard() = default;
    ChildGuard(pid_t pid)  // NOLINT: converts from startChild's answer
        : pid_(pid), pidfd_(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1) {}
    ~ChildGuard() { end(); }
    ChildGuard(ChildGuard&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)) {}
    ChildGuard& operator=(ChildGuard&& other) noexcept {
        if (this != &other) {
            end();
            pid_ = std::exchange(other.pid_, -1);
            pidfd_ = std::exchange(other.pidfd_, -1);
        }
        return *this;
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    operator pid_t() const { return pid_; }
    pid_t pid() const { return pid_; }

    // Kills the child unless it has been reaped, and reaps it; nothing once done.
    void end() {
        if (pidfd_ < 0) return;
        ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
        siginfo_t info{};
        while (::waitid(static_cast<idtype_t>(waitByPidfd), static_cast<id_t>(pidfd_), &info, WEXITED) < 0 && errno == EINTR) {
        }
        ::close(pidfd_);
        pidfd_ = -1;
    }

private:
    static constexpr int waitByPidfd = 3;  // P_PIDFD, which the C library does not name
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// A pid that no process holds any more: a child that has ended and been reaped.
inline pid_t reapedPid() {
    pid_t pid = startChild([] { return 0; });
    waitChild(pid);
    return pid;
}

// Waits up to `seconds` until a descendant of `root` runs under the command name `comm`
// (a shell that has exec'd its program, say); false when none did.
inline bool descendantRuns(pid_t root, const std::string& comm, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        std::map<std::int32_t, std::int32_t> parents;
        std::map<std::int32_t, std::string> names;
        for (std::int32_t pid : ProcFs::pids(ProcFs::defaultRoot))
            if (auto stat = ProcFs::stat(ProcFs::defaultRoot, pid)) {
                parents[pid] = stat->ppid;
                names[pid] = stat->comm;
            }
        for (const auto& [pid, name] : names) {
            if (name != comm) continue;
            for (std::int32_t up = parents[pid], hops = 0; up > 1 && hops < 64; up = parents[up], ++hops)
                if (up == root) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Waits up to `seconds` until process `pid` no longer runs: gone, or a zombie nobody
// reaps (an init that does not reap orphans leaves them so).
inline bool stopsRunning(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        const auto stat = ProcFs::stat(ProcFs::defaultRoot, pid);
        if (!stat || stat->state == 'Z' || stat->state == 'X') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
