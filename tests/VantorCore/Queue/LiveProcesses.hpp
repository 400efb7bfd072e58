#pragma once
// Real processes for the tests of process trees: forked children, each leading a
// process group of its own so everything it starts is killed and reaped with it.

#include "Platform/ProcFs.hpp"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Polls `done` every few milliseconds for up to `seconds`; its last answer.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The state letter of a process's stat, '?' when it cannot be read.
inline char processState(pid_t pid) {
    auto stat = ProcFs::stat(ProcFs::defaultRoot, pid);
    return stat ? stat->state : '?';
}

[[noreturn]] inline void pauseForever() {
    for (;;) ::pause();
}

class LiveChild {
public:
    // Runs `body` in a forked child, which then ends with status 0.
    explicit LiveChild(const std::function<void()>& body) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            body();
            ::_exit(0);
        }
        ::setpgid(pid_, pid_);  // also from this side, so the group exists before we go on
    }
    ~LiveChild() {
        ::kill(-pid_, SIGKILL);
        if (!reaped_) ::waitpid(pid_, nullptr, 0);
    }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the child to end: its exit status, or 128 + the signal that ended it.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};
