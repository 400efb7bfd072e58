/*
 * Forks a child with its stdout and stderr on two separate pipes and /dev/null as input, polls
 * both pipes until they reach end of file, then reaps the child and returns both texts with one
 * status number. Output is collected before the wait, so a child that prints much is not left
 * blocked.
 */
#pragma once
// Runs the built tavvan program as a user or an agent would and captures what it prints.
// The child inherits the test program's environment (its own data folder) plus `env`.

#include "PreparedExec.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavvantest {

struct Ran {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

inline Ran runTavvan(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env = {},
                     const std::string& program = TAVVAN_BINARY) {
    // Built before the fork, which leaves the child just its descriptors to set and the exec.
    const PreparedExec run(program, arguments, env);
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        run.exec();
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Ran ran;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    // Both pipes are drained together: reading one to its end first could deadlock with a child
    // blocked on the other, full one.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int index = 0; index < 2; ++index) {
            if (fds[index].fd < 0 || fds[index].revents == 0) continue;
            ssize_t got = ::read(fds[index].fd, buffer, sizeof buffer);
            if (got > 0) {
                (index == 0 ? ran.out : ran.err).append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[index].fd);
                fds[index].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGTERM (15) gives 143, as a shell would report.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

}  // namespace tavvantest
