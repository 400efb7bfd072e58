#pragma once
// The real session host for the terminal windows' tests: `tavvan term-host` on the
// test's own data folder, ended with the test. A client made here finds it through the
// same socket path and has the built `tavvan` to start another one.

#include "FakePane.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/UserDefaults.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace HostFixture {

// Starts a host; its pid (the tool exits at once when one already runs). The sessions
// start in the home folder, which the fresh state of a test does not hold yet.
inline pid_t startHost() {
    if (const char* home = std::getenv("HOME")) std::filesystem::create_directories(home);
    pid_t pid = 0;
    const char* argv[] = {TAVVAN_BINARY, "term-host", nullptr};
    if (::posix_spawn(&pid, TAVVAN_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    return pid;
}

inline void endHost(pid_t pid, int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Hosts this test program started through a client (its children running `tavvan`, which
// goes on as `tavvan-term-host`).
inline void endHostsStartedHere() {
    for (std::int32_t pid : ProcFs::pids(ProcFs::defaultRoot)) {
        auto stat = ProcFs::stat(ProcFs::defaultRoot, pid);
        if (stat && stat->ppid == ::getpid() && stat->comm.rfind("tavvan", 0) == 0) endHost(pid, SIGKILL);
    }
}

struct Client {
    std::unique_ptr<TerminalProfiles> profiles;
    std::unique_ptr<Terminals> terminals;
    int startFailures = 0;

    explicit Client(bool withTool = true, QuilloModel* quillo = nullptr) {
        if (const char* home = std::getenv("HOME")) std::filesystem::create_directories(home);
        profiles = std::make_unique<TerminalProfiles>(*UserDefaults::open("com.plorva.TavrinVantor"), [] { return true; });
        Terminals::Options o;
        o.socketPath = Term::TermPaths::socketPath();
        if (withTool) o.tool = TAVVAN_BINARY;
        o.reattachDelay = std::chrono::milliseconds(200);
        o.makePane = [](Terminals&) { return new FakePane; };
        o.startFailed = [this] { ++startFailures; };
        o.quillo = quillo;
        terminals = std::make_unique<Terminals>(std::move(o), *profiles, *UserDefaults::open("com.plorva.TavrinVantor"));
    }
};

class WithHost : public ::testing::Test {
protected:
    void SetUp() override {
        host = startHost();
        ASSERT_GT(host, 0);
        ASSERT_TRUE(spinUntil([] { return Term::TermHostLauncher::answers(Term::TermPaths::socketPath()); }, 60));
    }
    void TearDown() override { endHost(host, SIGKILL); }

    // The host's session list, asked on a connection of the client's own.
    std::vector<Term::TermSessionInfo> listed(Terminals& t) {
        std::optional<std::vector<Term::TermSessionInfo>> answer;
        t.listSessions([&](const std::vector<Term::TermSessionInfo>& s) { answer = s; });
        EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::vector<Term::TermSessionInfo>{});
    }

    pid_t host = 0;
};

}  // namespace HostFixture
