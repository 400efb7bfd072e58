#pragma once
// Two links (a0 at metric 100, b0 at 200) in network namespaces made for one test and
// removed on every way out of it, with shell access to them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct RankNamespace {
    // The calling thread inside the namespace `name` while it lives.
    struct Inside {
        int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        explicit Inside(const std::string& name) {
            int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) ADD_FAILURE() << "cannot enter " << name;
            if (fd >= 0) ::close(fd);
        }
        ~Inside() {
            ::setns(home, CLONE_NEWNET);
            ::close(home);
        }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
    };

    inline static int made = 0;
    std::string name = "tvg" + std::to_string(::getpid()) + "r" + std::to_string(++made);
    bool up = false;

    RankNamespace() { up = run(script() + " up " + name + " >/dev/null 2>&1") == 0; }
    ~RankNamespace() { run(script() + " down " + name + " >/dev/null 2>&1"); }
    RankNamespace(const RankNamespace&) = delete;
    RankNamespace& operator=(const RankNamespace&) = delete;

    static std::string script() { return std::string(TAVRIN_FIXTURES) + "/netguard/links.sh"; }

    static int run(const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs `ip ARGS` in the namespace; its output.
    std::string ip(const std::string& arguments) const {
        std::string out;
        FILE* pipe = ::popen(("ip -n " + name + " " + arguments + " 2>&1").c_str(), "r");
        if (!pipe) return out;
        std::array<char, 4096> chunk{};
        for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) out.append(chunk.data(), n);
        ::pclose(pipe);
        return out;
    }
    // Both families' routes of the main table, as JSON: what must come back byte for byte.
    // (The local table is left out: a link-local address settles there a while after the
    // link comes up, whatever the test does.)
    std::string routes() const { return ip("-j route") + ip("-j -6 route"); }
    // The metric of the default route through `link` in `family` ("-4", "-6"); "" when none.
    std::string defaultMetric(const std::string& family, const std::string& link) const {
        std::string out = ip(family + " route show default dev " + link);
        std::size_t at = out.find("metric ");
        if (at == std::string::npos) return "";
        at += 7;
        return out.substr(at, out.find_first_of(" \n", at) - at);
    }
};

// Skips the test unless namespaces can be made here (root, ip).
#define SKIP_WITHOUT_NAMESPACES(ns)                                                                    \
    do {                                                                                               \
        if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";                          \
        if (RankNamespace::run("command -v ip >/dev/null") != 0) GTEST_SKIP() << "ip is needed";        \
        if (!(ns).up) GTEST_SKIP() << "network namespaces cannot be made here";                        \
    } while (0)
