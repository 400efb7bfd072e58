// `tavvan netguard` run inside network namespaces of the test's own: two links to two
// providers, each serving the public resolvers' port 443 and the check page on port 80.

#include "RunTavvan.hpp"

#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace netGuardCommandTest {
namespace {

const std::string fixtures = std::string(TAVRIN_FIXTURES) + "/netguard/";

// Gives the command's exit code: exit 1 arrives from system() as wait status 256 and comes back as
// 1. A shell ended by a signal, or one that could not be started, gives -1, so comparing with 0
// covers each kind of failure.
int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The namespaces, removed on every way out of the test.
struct Namespaces {
    std::string name = "tvg" + std::to_string(::getpid());
    bool made = false;
    Namespaces() { made = shell(fixtures + "links.sh up " + name + " >/dev/null 2>&1") == 0; }
    // Runs even when "up" failed, so that a half-made set-up is removed too.
    ~Namespaces() { shell(fixtures + "links.sh down " + name + " >/dev/null 2>&1"); }
    // A copy's destructor would take the namespaces down while the first object still uses them.
    Namespaces(const Namespaces&) = delete;
    Namespaces& operator=(const Namespaces&) = delete;
};

// One provider's servers, started in its namespace and stopped when it goes.
struct Provider {
    pid_t pid = -1;
    Provider(const std::string& ns, bool up, const std::string& replyFile) {
        // Prepared before the fork, so that the child has nothing left to do but exec. Both env
        // and ip netns exec replace themselves with the command they run, so pid ends up being the
        // python server itself.
        const PreparedExec provider("/usr/bin/env", {"ip", "netns", "exec", ns, "python3", fixtures + "provider.py",
                                                     up ? "up" : "down", replyFile});
        pid = ::fork();
        if (pid == 0) provider.exec();
        // Until it listens: the check page answers.
        for (int i = 0; i < 100; ++i) {
            // Opening the connection is the whole check, and it uses port 80 because that page is
            // served even with up false. After 100 tries with 50 ms pauses, at least 5 seconds,
            // the constructor returns anyway.
            if (shell("ip netns exec " + ns + " bash -c 'exec 3<>/dev/tcp/198.51.100.80/80' 2>/dev/null") == 0) break;
            ::usleep(50'000);
        }
    }
    ~Provider() {
        // A failed fork leaves -1, and kill(-1) would signal every process this user may signal.
        // Waiting after the kill makes sure that the old server is gone before the next Provider
        // starts in the same namespace.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
};

TEST(NetGuardCommand, ChecksEachLinkThroughItselfInTheOrderItsRoutesRankIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (shell("command -v ip >/dev/null && command -v python3 >/dev/null && command -v bash >/dev/null") != 0)
        GTEST_SKIP() << "ip, python3 and bash are needed";
    // Declared before any Provider, so it is destroyed last, after the servers in its namespaces
    // have stopped.
    Namespaces ns;
    if (!ns.made) GTEST_SKIP() << "network namespaces cannot be made here";

    TestFolder replies;
    const std::string successFile = (replies / "success").string();
    ASSERT_TRUE(Files::writeAtomically(replies / "success", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nSuccess"));
    ASSERT_TRUE(Files::writeAtomically(replies / "302", "HTTP/1.1 302 Found\r\nLocation: http://login.example/\r\n\r\n"));
    ASSERT_TRUE(Files::writeAtomically(replies / "511", "HTTP/1.1 511 Network Authentication Required\r\n\r\n"));
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor");
    ASSERT_TRUE(defaults);
    // The address the Provider constructor polls, so the check page is found without a name
    // lookup.
    defaults->set("netGuardPortalHost", std::string("198.51.100.80"));

    // Runs env as the program and the tool as its argument, in the namespace that holds both
    // links; the providers sit in "-a" and "-b".
    auto netguard = [&] {
        return tavvantest::runTavvan({"ip", "netns", "exec", ns.name, TAVVAN_BINARY, "netguard"}, {}, "/usr/bin/env");
    };

    {
        Provider a(ns.name + "-a", true, successFile), b(ns.name + "-b", true, successFile);
        tavvantest::Ran ran = netguard();
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out, "a0  ISP one  (primary)  ok\nb0  ISP two  ok\n");
    }
    // With the resolvers silent, the check page decides: the expected page still means "failed",
    // while a redirect or a 511 means "portal".
    const struct {
        const char* reply;
        const char* result;
    } cases[] = {{"success", "failed"}, {"302", "portal"}, {"511", "portal"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The first provider's resolvers stop answering; its check page says what it says.
        Provider a(ns.name + "-a", false, (replies / c.reply).string()), b(ns.name + "-b", true, successFile);
        tavvantest::Ran ran = netguard();
        EXPECT_EQ(ran.out, std::string("a0  ISP one  (primary)  ") + c.result + "\nb0  ISP two  ok\n");
    }
    {
        // Stays last because the route is not put back. Provider a is up again here, so a0 is
        // missing from the output for want of a default route, and b0 becomes primary.
        ASSERT_EQ(shell("ip -n " + ns.name + " route del default dev a0"), 0);
        Provider a(ns.name + "-a", true, successFile), b(ns.name + "-b", true, successFile);
        tavvantest::Ran ran = netguard();
        EXPECT_EQ(ran.out, "b0  ISP two  (primary)  ok\n");
    }
}

}  // namespace
}  // namespace netGuardCommandTest
