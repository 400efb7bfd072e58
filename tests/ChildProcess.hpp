#pragma once
// Runs a piece of a test in a forked child process, for checks between processes.

#include "Platform/ProcFs.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>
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
