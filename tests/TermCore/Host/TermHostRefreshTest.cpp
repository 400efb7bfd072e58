// Asking a running host from outside: its version and sessions, what to do with an older
// one, saving its sessions with their screens, and which processes are hosts.

#include "TermCore/Host/TermHostRefresh.hpp"

#include "Platform/Files.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace termHostRefreshTest {
namespace {

namespace fs = std::filesystem;
using namespace Term;
using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;
using TermHostRefresh::Plan;

TEST(TermHostRefresh, PlansFromTheRunningVersionAndItsSessions) {
    struct Case {
        std::optional<std::string> running;
        std::size_t sessions;
        Plan plan;
    };
    const std::string current = "1.10 (60)";
    const Case cases[] = {
        {"1.10 (60)", 2, Plan::none},
        {"1.10 (60)", 0, Plan::none},
        {"1.9 (48)", 2, Plan::captureThenRestart},
        {"1.9 (49)", 2, Plan::restart},
        {"1.9 (48)", 0, Plan::restart},
        {"1.9", 2, Plan::captureThenRestart},
        {"1.9 (4x9)", 2, Plan::captureThenRestart},
        {"1.9 ()", 2, Plan::captureThenRestart},
        {"1.9 )49(", 2, Plan::captureThenRestart},
        {"1.9 (-50)", 2, Plan::captureThenRestart},
        {"1.9 (99999999999999999999999)", 2, Plan::captureThenRestart},
        {std::nullopt, 1, Plan::captureThenRestart},
        {std::nullopt, 0, Plan::restart},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TermHostRefresh::plan(c.running, current, c.sessions), c.plan)
            << c.running.value_or("<none>") << " with " << c.sessions;
    EXPECT_FALSE(TermHostRefresh::isRecentHost(std::nullopt));
    EXPECT_TRUE(TermHostRefresh::isRecentHost("2.0 (1000) (3)"));
    EXPECT_EQ(TermHostRefresh::buildNumber("0.1.0 (49)"), 49);
    EXPECT_TRUE(TermHostRefresh::isRecentHost(TermPaths::appVersion())) << "this build saves its own sessions";
}

TEST(TermHostRefresh, ProbeTellsTheVersionAndSessionsOfALiveHostAndNothingOtherwise) {
    ScratchHome scratch;
    EXPECT_FALSE(TermHostRefresh::probe(scratch.socket(), 1)) << "no host";
    {
        Host host(scratch);
        Client client(scratch.socket());
        ASSERT_FALSE(client.create().empty());
        ASSERT_FALSE(client.create().empty());
        auto answer = TermHostRefresh::probe(scratch.socket(), 3);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->version, TermPaths::appVersion());
        EXPECT_EQ(answer->sessions, 2u);
    }
    // A host that welcomes but never lists, and one that hangs up at once.
    auto welcomeOnly = [](TermConnection& c, const TermFrame& f) {
        if (f.kind == TermFrame::Kind::control && f.message.op == "hello") c.send(TermFrame::control(message("welcome")));
    };
    {
        fakeHost::FakeHost host(scratch.socket(), welcomeOnly);
        EXPECT_FALSE(TermHostRefresh::probe(scratch.socket(), 0.5));
        auto got = host.received();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].client, "probe");
        EXPECT_EQ(got[1].op, "list");
    }
    {
        fakeHost::FakeHost host(scratch.socket(), nullptr, true);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(TermHostRefresh::probe(scratch.socket(), 30));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "a hang-up ends the wait";
    }
    // An old host that reports no version.
    fakeHost::FakeHost old(scratch.socket(), [](TermConnection& c, const TermFrame& f) {
        if (f.kind != TermFrame::Kind::control) return;
        if (f.message.op == "hello") c.send(TermFrame::control(message("welcome")));
        if (f.message.op == "list") c.send(TermFrame::control(message("sessions")));
    });
    EXPECT_EQ(TermHostRefresh::probe(scratch.socket(), 3), (TermHostRefresh::ProbeAnswer{std::nullopt, 0, std::nullopt}));
}

TEST(TermHostRefresh, CaptureSavesEverySessionWithItsScreen) {
    ScratchHome scratch;
    TermSessionStore store{scratch.data() / "saved"};
    Host host(scratch);
    Client client(scratch.socket());
    std::string first = client.create();
    std::string second = client.create();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    client.type(first, "printf 'first %s\\n' screen; sleep 1000\r");
    client.type(second, "cd /tmp\r");
    ASSERT_TRUE(client.outputHas(first, "first screen"));
    ASSERT_TRUE(waitFor([&] {
        client.send(message("list"));
        auto list = client.next("sessions", 2);
        return list && list->sessions->size() == 2 && list->sessions->at(0).foreground == "sleep" &&
               list->sessions->at(1).lastCommand == "cd /tmp";
    })) << Term::wireEncoder.encode(client.frames().back().message).value_or("");

    ASSERT_TRUE(TermHostRefresh::capture(scratch.socket(), store, 5));
    auto saved = store.load();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].first.id, first);
    EXPECT_EQ(saved[0].first.command, "sleep 1000");
    EXPECT_NE(saved[0].second.find("first screen"), std::string::npos);
    EXPECT_EQ(saved[1].first.id, second);
    EXPECT_EQ(saved[1].first.command, std::nullopt) << "the shell itself is in the foreground";
    EXPECT_EQ(saved[1].first.cwd, "/tmp");
    EXPECT_EQ(saved[0].first.cols, 80);
    // The capture's client left again: nobody stays attached.
    client.send(message("list"));
    auto list = client.next("sessions", 3);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sessions->at(1).clients, 1) << "only the test's own client";
}

TEST(TermHostRefresh, CaptureWritesNothingUnlessEveryScreenCame) {
    ScratchHome scratch;
    TermSessionStore store{scratch.data() / "saved"};
    SavedSession old;
    old.id = "old";
    store.save({old}, {{"old", "old screen"}});
    Term::TermSessionInfo a;
    a.id = "a";
    Term::TermSessionInfo b;
    b.id = "b";
    // Two sessions, of which only the first replays its screen.
    auto oneScreen = [&](TermConnection& c, const TermFrame& f) {
        if (f.kind != TermFrame::Kind::control) return;
        const std::string& op = f.message.op;
        if (op == "hello") c.send(TermFrame::control(message("welcome")));
        if (op == "list") {
            auto m = message("sessions");
            m.sessions = std::vector{a, b};
            c.send(TermFrame::control(m));
        }
        if (op == "attach" && f.message.session == "a") c.send(TermFrame::output("a", "screen of a"));
    };
    {
        fakeHost::FakeHost host(scratch.socket(), oneScreen);
        EXPECT_FALSE(TermHostRefresh::capture(scratch.socket(), store, 1));
    }
    auto kept = store.load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first.id, "old");
    EXPECT_FALSE(TermHostRefresh::capture(scratch.socket(), store, 1)) << "no host";

    // A host without sessions: an empty list is saved, and the old screen goes with it.
    {
        Host host(scratch);
        EXPECT_TRUE(TermHostRefresh::capture(scratch.socket(), store, 3));
    }
    EXPECT_TRUE(store.load().empty());
    EXPECT_FALSE(fs::exists(store.directory / "old.screen"));
}

ProcessReading process(pid_t pid, pid_t ppid, std::uint32_t uid, std::string path, std::string arguments,
                       std::uint64_t startTicks = 0, std::string argumentZero = {}) {
    ProcessReading r;
    r.argumentZero = std::move(argumentZero);
    r.pid = pid;
    r.ppid = ppid;
    r.uid = uid;
    r.path = std::move(path);
    r.arguments = std::move(arguments);
    r.startTicks = startTicks;
    return r;
}

ProcessMap tableOf(std::initializer_list<ProcessReading> readings) {
    ProcessMap table;
    for (const auto& r : readings) table[r.pid] = r;
    return table;
}

TEST(TermHostRefresh, HostProcessesAreTheUsersToolsRunningTheHost) {
    ProcessMap table = tableOf({
        process(900, 1, 1000, "/opt/tk/bin/tavvan", "/opt/tk/bin/tavvan term-host"),
        process(40, 1, 1000, "/home/u/.local/bin/tavvan (deleted)", "tavvan term-host"),
        process(41, 1, 1001, "/opt/tk/bin/tavvan", "tavvan term-host"),              // another user
        process(42, 1, 1000, "/opt/tk/bin/tavvan", "tavvan term"),                   // not the host
        process(43, 1, 1000, "/opt/tk/bin/tavvan", "tavvan term-host --x"),          // argument after it
        process(44, 1, 1000, "/opt/tk/bin/not-tavvan", "not-tavvan term-host"),      // another program
        process(45, 1, 1000, "/usr/bin/python3", "python3 fake/tavvan term-host"),   // named so, not so
        process(46, 1, 1000, "", ""),                                               // details unread
        process(47, 1, 1000, "/opt/tk/bin/tavvan-term-host", "tavvan term-host"),    // the host's own program
        process(48, 1, 1000, "/opt/tk/bin/tavvan-term-host (deleted)", "tavvan term-host"),
        // The host is not dumpable: its executable does not read, its argument 0 does.
        process(49, 1, 1000, "", "/opt/tk/bin/tavvan term-host", 0, "/opt/tk/bin/tavvan"),
        process(50, 1, 1000, "", "tavvan term-host", 0, "tavvan"),
        process(51, 1, 1000, "", "fake/not-tavvan term-host", 0, "fake/not-tavvan"),
    });
    EXPECT_EQ(TermHostRefresh::hostProcesses(table, 1000), (std::vector<pid_t>{40, 47, 48, 49, 50, 900}));
    EXPECT_TRUE(TermHostRefresh::hostProcesses(table, 0).empty());
}

TEST(TermHostRefresh, ASavedSessionTakesTheShellsNewestChildItsFolderAndConversation) {
    TestFolder root;
    fs::path proc = root / "proc";
    fs::path home = root / "home";
    fs::create_directories(proc / "500");
    fs::create_directories(home / ".claude/sessions");
    fs::create_directories(root / "work");
    fs::create_symlink(root / "work", proc / "500/cwd");
    ASSERT_TRUE(Files::writeAtomically(home / ".claude/sessions/702.json", R"({"sessionId":"conv-1"})"));
    ProcessMap table = tableOf({
        process(500, 1, 0, "/bin/zsh", "-zsh"),
        process(600, 500, 0, "/usr/bin/make", "make -j4", 10),
        process(700, 500, 0, "/usr/bin/claude", "claude -c", 20),  // the newest child
        process(702, 700, 0, "/usr/bin/node", "node claude", 21),
    });
    TermSessionInfo info;
    info.id = "s1";
    info.pid = 500;
    info.cols = 132;
    info.rows = 40;
    info.cwd = "/listed";
    info.title = "a title";
    info.keep = "kept";
    info.foreground = "claude";

    SavedSession saved = TermHostRefresh::savedSession(info, table, proc, home);
    SavedSession expected;
    expected.id = "s1";
    expected.cols = 132;
    expected.rows = 40;
    expected.cwd = (root / "work").string();
    expected.command = "claude -c";
    expected.claudeSession = "conv-1";
    EXPECT_EQ(saved, expected);

    // No program in the foreground, or a shell without children: no command; a folder
    // that cannot be read: the listed one.
    info.foreground.reset();
    EXPECT_EQ(TermHostRefresh::savedSession(info, table, proc, home).command, std::nullopt);
    info.foreground = "claude";
    info.pid = 501;
    SavedSession childless = TermHostRefresh::savedSession(info, table, proc, home);
    EXPECT_EQ(childless.command, std::nullopt);
    EXPECT_EQ(childless.claudeSession, std::nullopt);
    EXPECT_EQ(childless.cwd, "/listed");
}

}  // namespace
}  // namespace termHostRefreshTest
