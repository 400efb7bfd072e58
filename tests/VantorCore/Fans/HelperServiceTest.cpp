/*
 * Runs HelperService over a temporary folder holding fan files, a cgroup tree, a process tree and
 * a state file, then checks the returned outcomes, the log lines and the values left in those
 * files. The Helper wrapper supplies the clock and the thermal level, and a test changes them and
 * calls watchdogTick() itself, so time limits are checked to the second without waiting. A memory
 * ceiling needs both a process entry and its leaf cgroup, so tests create these before asking for
 * one.
 */
#include "VantorCore/Fans/HelperService.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Fans/CeilingFixture.hpp"
#include "VantorCore/Fans/FanFixture.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

namespace helperServiceTest {
namespace {

// The user whose processes are limited: another one than root, as the helper's callers are.
const uid_t nobody = ::geteuid() == 0 ? 65534 : ::geteuid();

// The order of the members matters: the chip files and the cgroup tree are made inside `folder`,
// so it must be constructed first and removed last. The service's callbacks point into this
// object, so it has to stay in place.
struct Helper {
    TestFolder folder;
    std::filesystem::path chip;
    CeilingFixture cgroups{folder.path()};
    double now = 1000;
    int thermal = 0;
    std::vector<std::string> lines;
    std::unique_ptr<HelperService> service;

    explicit Helper(const FanFixture& fixture = {}) : chip(fixture.write(folder / "sys")) { start(); }

    // A new run of the helper over the same machine and state file.
    void start() {
        HelperService::Places places{folder / "sys", {cgroups.cgroup, cgroups.proc}, folder / "state/helper.json"};
        service = std::make_unique<HelperService>(
            places, [this] { return now; }, [this](const std::string& l) { lines.push_back(l); },
            [this] { return thermal; });
        // The engine's pauses become no-ops, so the tests take no real time over them.
        service->engine().sleep = [](double) {};
    }
    // An absent value reads as an empty string, so a missing file fails the comparison instead of
    // throwing.
    std::string get(const std::string& name) const { return FanFixture::get(chip / name).value_or(""); }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

TEST(HelperService, StatusListsTheFansInItsVersion) {
    Helper h;
    // 9000 is above the fan's maximum of 5700, and the status below shows the target held to 5700.
    ASSERT_TRUE(h.service->setFan(0, "manual", 9000).first);
    const std::string status = h.service->status();
    EXPECT_EQ(status,
              R"({"fans":[{"id":0,"manual":true,"max":5700,"min":1200,"rpm":1200,"target":5700},)"
              R"({"id":1,"manual":false,"max":5700,"min":1200,"rpm":2400,"target":2459}],"ftst":null,"version":"1.8"})");
    EXPECT_TRUE(FanHelperIDs::isCurrent(status));

    // None of these paths is created: a machine without fans gives an empty list, not an error.
    TestFolder empty;
    HelperService bare({empty / "sys", {empty / "cgroup", empty / "proc"}, empty / "state.json"}, [] { return 0.0; },
                       [](const std::string&) {}, [] { return 0; });
    EXPECT_EQ(bare.status(), R"({"fans":[],"ftst":null,"version":"1.8"})");
}

TEST(HelperService, AnyModeButManualGivesTheFanBack) {
    // "Manual" is in the list because the match is case-sensitive: it counts as any other mode and
    // frees the fan.
    for (const char* mode : {"auto", "", "Manual"}) {
        Helper h;
        ASSERT_TRUE(h.service->setFan(0, "manual", 3000).first);
        EXPECT_EQ(h.service->setFan(0, mode, 3000), (HelperService::Outcome{true, "fan 0: auto"})) << mode;
        EXPECT_EQ(h.get("pwm1_enable"), "2");
    }
}

TEST(HelperService, WatchdogGivesFansBackWhenNobodyWatches) {
    Helper h;
    // With a client joined, the release below can come only from the missing heartbeats, not from
    // the lack of a client; the log line's "clients 1" confirms it.
    h.service->clientJoined();
    ASSERT_TRUE(h.service->setFan(0, "manual", 3000).first);
    // A heartbeat every 10 s keeps the fans forced at nominal temperature.
    for (int i = 0; i < 6; ++i) {
        h.now += 10;
        h.service->heartbeat();
        EXPECT_FALSE(h.service->watchdogTick());
    }
    EXPECT_EQ(h.get("pwm1_enable"), "1");
    h.now += 30;
    h.service->watchdogTick();
    EXPECT_EQ(h.get("pwm1_enable"), "1");  // 30 s exactly is still within
    // The last heartbeat came at 1060, six steps of 10 s after 1000. The tick at 1090 is 30 s
    // later and keeps the fan; this one, at 1091, is 31 s later and gives it back.
    h.now += 1;
    h.service->watchdogTick();
    EXPECT_EQ(h.get("pwm1_enable"), "2");
    EXPECT_TRUE(h.logged("watchdog: back to automatic (clients 1, thermal 0)"));
}

TEST(HelperService, WhenHotOnlyFansNearTheirMaximumStayForced) {
    Helper h;
    h.service->clientJoined();
    h.thermal = 2;
    // 0.9 of 5700 is 5130 rpm, near enough to the maximum to stay forced at thermal level 2. Fan 1
    // at half, 2850 rpm, is not, and its tick releases both fans.
    ASSERT_TRUE(h.service->setFan(0, "manual", 0.9 * 5700).first);
    h.service->watchdogTick();
    EXPECT_EQ(h.get("pwm1_enable"), "1");
    ASSERT_TRUE(h.service->setFan(1, "manual", 0.5 * 5700).first);
    h.service->watchdogTick();
    EXPECT_EQ(h.get("pwm1_enable"), "2");  // handed back together with the slow one
    EXPECT_EQ(h.get("pwm2_enable"), "5");
}

TEST(HelperService, LastClientLeavingGivesEverythingBack) {
    Helper h;
    h.cgroups.process(4242, nobody, "/user.slice/agent-4242");
    const auto leaf = h.cgroups.leaf("/user.slice/agent-4242", nobody);
    h.service->clientJoined();
    // Two clients join, so the first departure must change nothing; the fan is still forced after
    // it.
    h.service->clientJoined();
    ASSERT_TRUE(h.service->setFan(0, "manual", 3000).first);
    ASSERT_EQ(h.service->setMemoryLimit(4242, 1024, nobody), (HelperService::Outcome{true, ""}));
    h.service->clientLeft();
    EXPECT_EQ(h.get("pwm1_enable"), "1");
    h.service->clientLeft();
    EXPECT_EQ(h.get("pwm1_enable"), "2");
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "max");
    // Setting a ceiling changes the swap limit as well as the memory limit, so lifting it has to
    // restore both; "max" means no limit in cgroup v2.
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.swap.max"), "max");
    EXPECT_TRUE(h.logged("app gone: 1 memory ceiling(s) lifted"));
}

TEST(HelperService, IdleExitOnlyWithNothingHeld) {
    Helper h;
    h.cgroups.process(4242, nobody, "/user.slice/agent-4242");
    h.cgroups.leaf("/user.slice/agent-4242", nobody);
    h.now += 121;
    ASSERT_TRUE(h.service->setMemoryLimit(4242, 2048, nobody).first);
    h.now += 500;
    EXPECT_FALSE(h.service->watchdogTick());  // a held ceiling keeps it running
    // Zero lifts the ceiling and is exempt from the 1 GB minimum. It also starts the idle count
    // afresh at 1621: the tick at 1741 is 120 s later and stays, the one at 1742 exits.
    ASSERT_TRUE(h.service->setMemoryLimit(4242, 0, nobody).first);
    h.now += 120;
    EXPECT_FALSE(h.service->watchdogTick());
    h.now += 1;
    EXPECT_TRUE(h.service->watchdogTick());
    EXPECT_TRUE(h.logged("idle, exiting"));
}

TEST(HelperService, SigtermGivesBackFansAndCeilings) {
    Helper h;
    // Two processes in separate leaves show that every held ceiling is lifted, not just the
    // latest.
    for (int pid : {4242, 4243}) {
        h.cgroups.process(pid, nobody, "/agents/" + std::to_string(pid));
        h.cgroups.leaf("/agents/" + std::to_string(pid), nobody);
        ASSERT_TRUE(h.service->setMemoryLimit(pid, 4096, nobody).first);
    }
    ASSERT_TRUE(h.service->setFan(1, "manual", 3000).first);
    h.service->terminate();
    EXPECT_TRUE(h.logged("app gone: 2 memory ceiling(s) lifted"));
    // Fan 1 goes back to 5 where fan 0 goes back to 2, so the value restored belongs to the fan
    // and is not one fixed number.
    EXPECT_EQ(h.get("pwm2_enable"), "5");
    EXPECT_EQ(CeilingFixture::get(h.cgroups.cgroup / "agents/4243/memory.max"), "max");
}

TEST(HelperService, ARunAfterACrashGivesBackWhatTheStateFileHolds) {
    Helper h;
    h.cgroups.process(4242, nobody, "/agents/a");
    const auto leaf = h.cgroups.leaf("/agents/a", nobody);
    ASSERT_TRUE(h.service->setFan(0, "manual", 3000).first);
    ASSERT_TRUE(h.service->setMemoryLimit(4242, 1024, nobody).first);
    h.start();  // the first run ended without a word
    // The new run already reports the fan as manual before it gives anything back: it knows of the
    // holding through what the first run left on disk.
    EXPECT_EQ(h.service->engine().fans()[0].manual, true);
    h.service->giveBackLeftovers();
    EXPECT_EQ(h.get("pwm1_enable"), "2");
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "max");

    // Another boot's holdings are not this machine's any more.
    ASSERT_TRUE(h.service->setFan(0, "manual", 3000).first);
    // The boot changes before the new run starts, so that run meets a state file written under an
    // earlier boot and must not count its fan as held.
    h.cgroups.bootAgain();
    h.start();
    EXPECT_FALSE(h.service->engine().fans()[0].manual);
}

TEST(HelperService, MemoryCeilingSetsTheLeafsSettings) {
    Helper h;
    h.cgroups.process(4242, nobody, "/agents/a");
    const auto leaf = h.cgroups.leaf("/agents/a", nobody);
    EXPECT_EQ(h.service->setMemoryLimit(4242, 1024, nobody), (HelperService::Outcome{true, ""}));
    // 1024 MB is 1024 × 1,048,576 = 1,073,741,824 bytes.
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "1073741824");
    // Without a zero swap limit the process could grow past its ceiling by swapping.
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.swap.max"), "0");
    EXPECT_EQ(h.service->limited().size(), 1u);
    EXPECT_TRUE(h.logged("memory ceiling 1024 MB for pid 4242: set"));

    // Beyond what the ceiling can say: refused at read-back, and not left on the process.
    EXPECT_EQ(h.service->setMemoryLimit(4242, 3000000000, nobody),
              (HelperService::Outcome{false, "kernel holds 2147483647 MB, fatal true, not 3000000000 MB"}));
    // The failed request also ends the 1024 MB ceiling set above: the process is left with no
    // limit, not with its previous one.
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "max");
    EXPECT_TRUE(h.service->limited().empty());
}

TEST(HelperService, MemoryCeilingRefusals) {
    if (::geteuid() != 0) GTEST_SKIP() << "the leaves must belong to other users";
    Helper h;
    h.cgroups.process(4242, nobody, "/agents/a");
    h.cgroups.leaf("/agents/a", nobody);
    h.cgroups.process(4243, 1000, "/agents/b");
    h.cgroups.leaf("/agents/b", 1000);
    h.cgroups.process(4244, nobody, "/agents/root-owned");
    h.cgroups.leaf("/agents/root-owned", 0);
    h.cgroups.process(4245, nobody, "/agents/swapped");
    std::filesystem::create_directories(h.folder / "elsewhere");
    h.cgroups.leaf("/agents/real", nobody);
    // The link leads to a leaf that the caller does own, so following it would pass an ownership
    // check. The refusal has to come from the link itself.
    std::filesystem::create_symlink(h.cgroups.cgroup / "agents/real", h.cgroups.cgroup / "agents/swapped");
    h.cgroups.process(4246, nobody, "/agents");  // not a leaf: cgroups below it

    struct Row {
        std::int32_t pid;
        std::int64_t megabytes;
        std::optional<uid_t> caller;
        std::string message;
    };
    for (const Row& row : {
             // 1023 is one below the smallest ceiling allowed, 1024 MB. Process 4242 and its leaf
             // are in order, so the size or the caller is what fails in its rows.
             Row{4242, 1023, nobody, "ceiling under 1 GB"},
             Row{4242, -5, nobody, "ceiling under 1 GB"},
             Row{4242, 2048, 0, "caller unknown or root (uid 0)"},
             Row{4242, 2048, std::nullopt, "caller unknown or root (uid nil)"},
             Row{4243, 2048, nobody, "process of uid 1000, caller uid " + std::to_string(nobody)},
             Row{4999, 2048, nobody, "process gone"},
             Row{4244, 2048, nobody, "kernel: process has no cgroup of its own"},
             Row{4245, 2048, nobody, "kernel: process has no cgroup of its own"},
             Row{4246, 2048, nobody, "kernel: process has no cgroup of its own"},
         }) {
        EXPECT_EQ(h.service->setMemoryLimit(row.pid, row.megabytes, row.caller),
                  (HelperService::Outcome{false, row.message}))
            << row.pid << " " << row.megabytes;
    }
    // A refusal must leave the files as they were, including "real", which the symbolic link
    // points to.
    for (const char* group : {"a", "b", "root-owned", "real"})
        EXPECT_EQ(CeilingFixture::get(h.cgroups.cgroup / "agents" / group / "memory.max"), "max") << group;
    EXPECT_TRUE(h.service->limited().empty());
    EXPECT_TRUE(h.logged("memory ceiling 1023 MB for pid 4242: refused, ceiling under 1 GB"));
}

TEST(HelperService, RankNamesAreCheckedBeforeTheRanking) {
    Helper h;
    const std::string seventeen(17, 'e');
    // Each name here is a plain one, so the list can be refused only for its length; the other
    // lists hold a space, a hyphen, a letter outside ASCII and a name of 17 characters.
    std::vector<std::string> many(33, "en0");
    for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
             many, {"en 0"}, {"wl-0"}, {"ён0"}, {seventeen}})
        EXPECT_EQ(h.service->setLastRank(names), (HelperService::Outcome{false, "not interface names"}));
    // Good names reach the ranking: without the right to change routes it has none; with
    // it, a name no link has is refused by name.
    const bool root = ::geteuid() == 0;
    const HelperService::Outcome released =
        root ? HelperService::Outcome{true, ""} : HelperService::Outcome{false, "this system has no interface ranking"};
    // An empty list is a valid request, the one that clears the ranking, and passes the name
    // check.
    EXPECT_EQ(h.service->setLastRank({}), released);
    // The message ends in a space because the name it reports is the empty one, which shows that
    // an empty name gets through the character check and is turned down later.
    EXPECT_EQ(h.service->setLastRank({"zz9zz", ""}),
              (HelperService::Outcome{false, root ? "no interface " : "this system has no interface ranking"}));
}

}  // namespace
}  // namespace helperServiceTest
