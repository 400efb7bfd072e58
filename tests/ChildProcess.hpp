#pragma once
// Runs a piece of a test in a forked child process, for checks between processes.

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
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
