#pragma once
// `tavvan term-host` run by a test as a process of its own, with its streams on /dev/null.

#include "PreparedExec.hpp"
#include "RunTavvan.hpp"
#include "TermCore/Host/Waiting.hpp"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace termHostProcess {

// `files`: the most descriptors it may hold, when not the limit this process has.
inline pid_t startHost(const std::map<std::string, std::string>& env = {}, std::optional<rlim_t> files = std::nullopt) {
    const PreparedExec host(TAVVAN_BINARY, {"term-host"}, env);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (files) {
            const rlimit limit{*files, *files};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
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

// The port the running host of the home `env` names listens on for remote access, as its
// owner learns it from `tavvan remote` ("…, port N."); nothing while it names none.
inline std::optional<std::uint16_t> listeningPort(const std::map<std::string, std::string>& env = {}) {
    const std::string out = tavvantest::runTavvan({"remote"}, env).out;
    const std::size_t at = out.rfind(", port ");
    if (at == std::string::npos || !out.ends_with(".\n")) return std::nullopt;
    const std::string digits = out.substr(at + 7, out.size() - at - 9);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long port = std::stoul(digits);
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace termHostProcess
