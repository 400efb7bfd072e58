#pragma once
// `tavvan term-host` run by a test as a process of its own, with its streams on /dev/null.

#include "PreparedExec.hpp"
#include "TermCore/Host/Waiting.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace termHostProcess {

inline pid_t startHost(const std::map<std::string, std::string>& env = {}) {
    const PreparedExec host(TAVVAN_BINARY, {"term-host"}, env);
    pid_t pid = ::fork();
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        host.exec();
    }
    return pid;
}

// The host as the owner runs it: where the tests run as root, without root's capabilities
// (setpriv clears them all, the bounding set too), so the kernel guards its processes from
// each other as it guards an owner's.
inline pid_t startHostAsOwner(const std::map<std::string, std::string>& env = {}) {
    if (::geteuid() != 0) return startHost(env);
    const PreparedExec host("/usr/bin/setpriv",
                            {"--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all", "--", TAVVAN_BINARY, "term-host"}, env);
    pid_t pid = ::fork();
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        host.exec();
    }
    return pid;
}

// The exit status of `pid` once it ends within `seconds`; -1 when it does not.
inline int waitExit(pid_t pid, double seconds) {
    int status = 0;
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace termHostProcess
