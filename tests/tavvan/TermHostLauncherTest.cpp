// Starting the session host on demand, and stopping this user's hosts, with the built tool.

#include "Platform/Files.hpp"
#include "RunTavvan.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/HostPeer.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"
#include "TermHostProcess.hpp"
#include "TestFolder.hpp"
#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace termHostLauncherTest {
namespace {

namespace fs = std::filesystem;
using hostHarness::ScratchHome;
using hostPeer::ended;
using hostPeer::hostPid;
using Term::TermHostLauncher::ensureRunning;

// A stand-in for the tool that writes its pid down and then runs on without listening.
fs::path silentProgram(const TestFolder& folder) {
    fs::path program = folder / "tavvan";
    Files::writeAtomically(program, "#!/bin/sh\necho $$ > " + (folder / "started").string() + "\nexec sleep 1000\n", 0755);
    return program;
}

std::string linkOf(pid_t pid, const std::string& name) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/" + name, error).string();
}

TEST(TermHostLauncher, LeavesAnAnsweringHostAloneAndFailsAtOnceWithoutAProgram) {
    ScratchHome scratch;
    TestFolder bin;
    fs::path program = silentProgram(bin);
    {
        hostHarness::Host host(scratch);
        EXPECT_TRUE(ensureRunning(program, scratch.socket(), 5));
    }
    EXPECT_FALSE(fs::exists(bin / "started")) << "nothing was started";

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ensureRunning((bin / "missing").string(), scratch.socket(), 60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "no wait for the limit";
}

TEST(TermHostLauncher, AProgramThatNeverListensRunsOnDetachedAndIsReapedWhenItEnds) {
    ScratchHome scratch;
    TestFolder bin;
    EXPECT_FALSE(ensureRunning(silentProgram(bin), scratch.socket(), 0.5));
    std::optional<std::string> written;
    ASSERT_TRUE(waitFor([&] { return (written = Files::read(bin / "started")) && written->ends_with("\n"); }));
    pid_t pid = std::stoi(*written);
    EXPECT_FALSE(ended(pid)) << "left running";
    EXPECT_EQ(::getsid(pid), pid) << "a session of its own";
    for (const char* fd : {"fd/0", "fd/1", "fd/2"}) EXPECT_EQ(linkOf(pid, fd), "/dev/null") << fd;
    std::size_t descriptors = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++descriptors;
    EXPECT_EQ(descriptors, 3u) << "nothing of the starter's is inherited";
    ::kill(pid, SIGTERM);
    // The starter reaps it: no zombie stays behind (the pid is gone altogether).
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }, 10));
}

TEST(TermHostLauncher, StartsTheToolsHostInPlaceOfAStaleSocket) {
    ScratchHome scratch;
    fs::create_directories(fs::path(scratch.socket()).parent_path());
    ASSERT_TRUE(hostPeer::leaveStaleSocket(scratch.socket()));
    ASSERT_TRUE(ensureRunning(TAVVAN_BINARY, scratch.socket(), 10));
    pid_t host = hostPid(scratch.socket());
    ASSERT_GT(host, 0);
    EXPECT_EQ(::getsid(host), host);
    EXPECT_TRUE(ensureRunning(TAVVAN_BINARY, scratch.socket(), 10));
    EXPECT_EQ(hostPid(scratch.socket()), host) << "no second host";
    ::kill(host, SIGTERM);
    EXPECT_TRUE(waitFor([&] { return ::kill(host, 0) != 0; }, 10));
}

// stopHosts signals every host of the user, so it runs only where the test's own hosts
// are the only ones: a pid namespace of its own, entered by running this test again there.
// It runs there without root's capabilities, as an owner would: the hosts are not dumpable,
// so it cannot read their executables.
constexpr const char* insideNamespace = "TAVRIN_TEST_IN_PID_NAMESPACE";

void stopHostsInside() {
    TestFolder other;
    ScratchHome scratch;
    ChildGuard first = termHostProcess::startHost();
    ChildGuard second = termHostProcess::startHost({{"XDG_DATA_HOME", (other / "data").string()}});
    ASSERT_TRUE(waitFor([&] {
        return hostPid(scratch.socket()) == first &&
               hostPid((other / "data/TavrinVantor/term.sock").string()) == second;
    }, 10));
    // A tool that is not a host is left alone.
    pid_t bystander = ::fork();
    if (bystander == 0) {
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execl(TAVVAN_BINARY, TAVVAN_BINARY, "watch", "--interval", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::vector<pid_t> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Term::TermHostRefresh::stopHosts(5), expected);
    EXPECT_TRUE(ended(first));
    EXPECT_TRUE(ended(second));
    termHostProcess::waitExit(first, 5);
    termHostProcess::waitExit(second, 5);
    EXPECT_FALSE(ended(bystander));
    ::kill(bystander, SIGKILL);
    termHostProcess::waitExit(bystander, 5);
    EXPECT_TRUE(Term::TermHostRefresh::stopHosts(5).empty());
}

TEST(TermHostLauncher, StopHostsEndsEveryHostOfTheUserAndNothingElse) {
    if (std::getenv(insideNamespace)) return stopHostsInside();
    std::error_code error;
    std::string self = fs::read_symlink("/proc/self/exe", error).string();
    const std::map<std::string, std::string> env = {{insideNamespace, "1"},
                                                    {"GTEST_TOTAL_SHARDS", "1"},
                                                    {"GTEST_SHARD_INDEX", "0"},
                                                    {"GTEST_FILTER", "TermHostLauncher.StopHosts*"}};
    std::vector<std::string> arguments = {"--pid", "--fork", "--mount-proc", "/usr/bin/setpriv", "--inh-caps=-all",
                                          "--ambient-caps=-all", "--bounding-set=-all", "--", self,
                                          "--gtest_filter=TermHostLauncher.StopHosts*"};
    auto ran = tavvantest::runTavvan(arguments, env, "/usr/bin/unshare");
    if (ran.status != 0 && ran.out.find("[ RUN") == std::string::npos) {
        // Without the right to make a pid namespace, a user namespace gives it.
        arguments.insert(arguments.begin(), {"--user", "--map-root-user"});
        ran = tavvantest::runTavvan(arguments, env, "/usr/bin/unshare");
    }
    if (ran.status != 0 && ran.out.find("[ RUN") == std::string::npos) GTEST_SKIP() << "no pid namespace: " << ran.err;
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("[  PASSED  ] 1 test"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace termHostLauncherTest
