#pragma once
// Sleeping processes for benchmarks that need a busy process table.

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Sleeping processes that live for one benchmark. They are separate programs, not
// forks of this one, so no copy-on-write sharing slows the measured process down.
class Sleepers {
public:
    explicit Sleepers(int count) {
        char program[] = "/bin/sleep";
        char seconds[] = "100000";
        char* argv[] = {program, seconds, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
        }
    }
    ~Sleepers() {
        for (pid_t p : pids_) ::kill(p, SIGKILL);
        for (pid_t p : pids_) ::waitpid(p, nullptr, 0);
    }

    const std::vector<pid_t>& pids() const { return pids_; }

private:
    std::vector<pid_t> pids_;
};
