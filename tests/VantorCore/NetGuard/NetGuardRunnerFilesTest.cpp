/*
 * Runs NetGuardRunner over a temporary folder and checks what it reads, writes and removes there:
 * configuration, usage, history, status and command file. All tests but the last use a fake
 * network and move time by stepTo, so they can name the exact second at which a file must appear
 * or stay away. The last one starts the runner with the real clock and lets a child process send
 * the commands. Where a file is removed in mid-test, its return is the proof of a new write.
 */
#include "FakeNetwork.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace netGuardRunnerFilesTest {
namespace {

namespace fs = std::filesystem;

// Matches on the name plus ".bad-" alone, so whatever suffix the runner appends is accepted.
std::vector<fs::path> setAside(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().starts_with(name + ".bad-")) out.push_back(e.path());
    }
    return out;
}

// With no links given, the runner fills in those it finds: the test of the next runner starts from
// an empty list and reads back two.
NetGuardConfig on(std::vector<NetGuardLink> links = {}) {
    NetGuardConfig c;
    c.enabled = true;
    c.links = std::move(links);
    return c;
}

TEST(NetGuardRunnerFiles, UndecodableFilesAreRenamedAsideAndTheDefaultsUsed) {
    TestFolder dir;
    FakeNetwork net;
    // Each text fails in its own way: a string where a boolean belongs, a record that lacks keys,
    // and JSON that breaks off.
    const std::map<std::string, std::string> bad{
        {"netguard.json", R"({"enabled":"yes"})"},
        {"netguard-usage.json", R"({"mac:1":{"month":"2026-03"}})"},
        {"netguard-history.json", "[{"},
    };
    // The files must be there before the runner is made, because its constructor loads them; no
    // step is taken in this test.
    for (const auto& [name, text] : bad) std::ofstream(dir / name) << text;
    NetGuardRunner runner(net.environment(), dir.path(), probeInline);
    EXPECT_EQ(runner.config(), NetGuardConfig{});
    EXPECT_TRUE(runner.events().empty());
    for (const auto& [name, text] : bad) {
        EXPECT_FALSE(Files::exists(dir / name)) << name;
        std::vector<fs::path> aside = setAside(dir.path(), name);
        ASSERT_EQ(aside.size(), 1u) << name;
        // Setting a file aside keeps its content, so a user's damaged settings can still be
        // recovered by hand.
        EXPECT_EQ(Files::read(aside[0]), text);
    }
}

TEST(NetGuardRunnerFiles, TheFilesItWroteAreReadBackByTheNextRunner) {
    TestFolder dir;
    FakeNetwork net;
    net.services = {{"mac:1", "ISP one", "a0", true, false}, {"link:usb0", "USB Modem", "usb0", true, false}};
    net.counters = {{"a0", 0}, {"usb0", 0}};
    {
        // The inner scope destroys this runner before the next one opens the same folder, as a
        // restart would.
        NetGuardRunner runner(net.environment(), dir.path(), probeInline);
        NetGuardConfig c = on();
        c.monthlyWarningMB = 500;
        runner.set(c);
        net.stepTo(runner, 10000);
        net.counters["usb0"] = 3'000'000;
        // A single portal answer is enough to switch at 10005, whereas plain failures have to
        // repeat first.
        net.answers["a0"] = NetGuardResult::portal;
        net.stepTo(runner, 10005);
        ASSERT_EQ(runner.events().size(), 1u);
    }
    NetGuardRunner again(net.environment(), dir.path(), probeInline);
    NetGuardConfig config = again.config();
    EXPECT_EQ(config.monthlyWarningMB, 500);
    ASSERT_EQ(config.links.size(), 2u);
    // The test never sets this flag: the runner marked the modem itself when it added the link,
    // and the mark came back from the file.
    EXPECT_TRUE(config.links[1].metered);
    ASSERT_EQ(again.events().size(), 1u);
    EXPECT_EQ(again.events()[0].event.why, NetGuardResult::portal);
    EXPECT_EQ(again.events()[0].bytes, std::nullopt);  // ISP one is not metered: no record
    auto usage = Json::fromJson<std::map<std::string, NetGuardUsage>>(*Files::read(dir / "netguard-usage.json"), Json::Form::reference);
    ASSERT_TRUE(usage);
    // The counter went from its base of 0 to 3000000, and the total reached the file although the
    // month's warning limit of 500 MB is far off.
    EXPECT_EQ(usage->at("link:usb0").monthBytes, 3'000'000u);
    EXPECT_FALSE(usage->contains("mac:1"));
}

TEST(NetGuardRunnerFiles, TheHistoryKeepsTheLatest200) {
    TestFolder dir;
    FakeNetwork net;
    net.services = {{"a", "A", "a0", true, false}, {"b", "B", "b0", true, false}};
    std::vector<NetGuardHistoryEntry> old;
    // Fills the history to its limit, with the index as the date so that each entry can be told
    // apart.
    for (int i = 0; i < 200; ++i)
        old.push_back({NetGuardEvent{NetGuardEvent::Kind::restored, {}, "a", {}, Clock::fromSecondsSinceReference(i)}, {}, {}, {}});
    std::ofstream(dir / NetGuardFiles::historyName) << *Json::toJson(old, Json::Form::reference);
    NetGuardRunner runner(net.environment(), dir.path(), probeInline);
    runner.set(on());
    net.stepTo(runner, 10000);
    net.answers["a0"] = NetGuardResult::portal;
    net.stepTo(runner, 10005);
    std::vector<NetGuardHistoryEntry> kept = NetGuardFiles::history(dir.path());
    ASSERT_EQ(kept.size(), 200u);
    // The failover is entry 201, so the oldest one, dated 0, had to go and the list now begins
    // with the entry dated 1.
    EXPECT_EQ(kept.front(), old[1]);
    EXPECT_EQ(kept.back().event.kind, NetGuardEvent::Kind::failover);
    // What the runner holds in memory is cut in the same way as the file.
    EXPECT_EQ(runner.events(), kept);
}

TEST(NetGuardRunnerFiles, MeteredTrafficIsCountedPerMonthAndEpisode) {
    TestFolder dir;
    FakeNetwork net;
    net.services = {{"a", "Ethernet", "a0", true, false}, {"m", "LTE stick", "wwan0", true, false}};
    net.counters = {{"wwan0", 1000}};
    NetGuardRunner runner(net.environment(), dir.path(), probeInline);
    NetGuardConfig quick = on();
    // A short hold and two good answers let the return to Ethernet happen within the few steps
    // simulated below.
    quick.returnHold = 2;
    quick.successesToReturn = 2;
    runner.set(quick);
    net.stepTo(runner, 10000);
    const fs::path file = dir / "netguard-usage.json";
    // Reads the file again at each call, so every check sees what is on disk at that moment and
    // not an earlier copy.
    auto stored = [&] {
        return Json::fromJson<std::map<std::string, NetGuardUsage>>(Files::read(file).value_or(""), Json::Form::reference);
    };

    // Written when a month total crosses a whole megabyte, not on every byte.
    net.counters["wwan0"] = 1000 + 999'999;
    net.stepTo(runner, 10001);
    EXPECT_FALSE(Files::exists(file));
    // 999999 + 2 gives 1000001, which passes the first megabyte and so causes the write.
    net.counters["wwan0"] += 2;
    net.stepTo(runner, 10002);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->at("m").monthBytes, 1'000'001u);
    // With the file gone, any further write would show. One byte more makes 1000002, still within
    // the same megabyte.
    Files::remove(file);
    net.counters["wwan0"] += 1;
    net.stepTo(runner, 10003);
    EXPECT_FALSE(Files::exists(file));

    // The link is re-created: left out of one reading, its next reading is a new base.
    net.counters.erase("wwan0");
    net.stepTo(runner, 10004);
    net.counters["wwan0"] = 5;
    net.stepTo(runner, 10005);
    // The new base is 5, so 2000000 bytes are added to 1000002. The fall from 1001002 to 5 counts
    // for nothing, neither as a wrap nor as traffic.
    net.counters["wwan0"] = 2'000'005;
    net.stepTo(runner, 10006);
    EXPECT_EQ(stored()->at("m").monthBytes, 3'000'002u);
    EXPECT_EQ(stored()->at("m").episodeBytes, 0u);  // standing by

    // On the metered link, its episode counts; the return ends it in the history.
    net.answers["a0"] = NetGuardResult::portal;
    // Ends as soon as the metered link is active, before any of the traffic meant for the episode
    // is added. The bound at 10020 lets the assertion report a runner that does not switch.
    for (double t = 10007; t <= 10020 && runner.status().active != "m"; t += 1) net.stepTo(runner, t);
    ASSERT_EQ(runner.status().active, "m");
    net.counters["wwan0"] += 7'000'000;
    net.answers["a0"] = NetGuardResult::ok;
    for (double t = net.now + 1; t <= net.now + 40 && runner.events().size() < 2; t += 1) net.stepTo(runner, t);
    std::vector<NetGuardHistoryEntry> events = runner.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].event.kind, NetGuardEvent::Kind::back);
    // The entry for the return carries the bytes of the episode it ends, while the month's total
    // goes on from 3000002 to 10000002.
    EXPECT_EQ(events[1].bytes, 7'000'000u);
    EXPECT_EQ(stored()->at("m").monthBytes, 10'000'002u);

    // The first reading of a new month restarts the month's total; the file follows.
    const std::string month = stored()->at("m").month;
    // Forty days are longer than any month, so the date lands in another one whatever the start
    // was. The step time itself moves on by just a second.
    net.start += std::chrono::hours(24 * 40);
    net.counters["wwan0"] += 10;
    net.stepTo(runner, net.now + 1);
    NetGuardUsage next = stored()->at("m");
    EXPECT_NE(next.month, month);
    EXPECT_EQ(next.monthBytes, 10u);
}

TEST(NetGuardRunnerFiles, TheStatusFileFollowsChangesAndIsRenewedEveryTenSeconds) {
    TestFolder dir;
    FakeNetwork net;
    net.services = {{"a", "A", "a0", true, false}, {"b", "B", "b0", true, false}};
    NetGuardRunner runner(net.environment(), dir.path(), probeInline);
    NetGuardConfig slow = on();
    // Probes come seven seconds apart, so none is due at 10006 and the new answer for b0 is first
    // seen at 10007.
    slow.interval = 7;
    runner.set(slow);
    net.stepTo(runner, 10000);
    const fs::path file = dir / NetGuardFiles::statusName;
    ASSERT_TRUE(Files::exists(file));
    Files::remove(file);
    net.stepTo(runner, 10006);
    EXPECT_FALSE(Files::exists(file));  // unchanged: not written again yet
    net.answers["b0"] = NetGuardResult::failed;
    net.stepTo(runner, 10007);
    EXPECT_TRUE(Files::exists(file));  // b's health changed
    net.answers["b0"] = NetGuardResult::ok;
    // The recovery is a change as well and writes the file, so the ten seconds run from here:
    // nothing at 10018.9, a renewal at 10019.
    net.stepTo(runner, 10009);
    Files::remove(file);
    net.stepTo(runner, 10018.9);
    EXPECT_FALSE(Files::exists(file));
    net.stepTo(runner, 10019);
    EXPECT_TRUE(Files::exists(file));
}

TEST(NetGuardRunnerFiles, APauseSentByAnotherProcessIsTakenWithinTwoSeconds) {
    TestFolder dir;
    NetGuardEnvironment env;
    // These functions give fixed answers and share no data with the test, which matters because
    // the started runner works while the test's thread sleeps.
    env.services = [] { return std::vector<NetGuardService>{{"a", "A", "a0", true, false}}; };
    env.check = [](const std::string&, bool) { return NetGuardResult::ok; };
    env.rank = [](const std::vector<std::string>&, std::function<void(bool)> done) { done(true); };
    env.primary = [] { return std::optional<std::string>("a0"); };
    env.counters = [] { return std::map<std::string, std::uint64_t>{}; };
    env.now = [] { return Clock::bootSeconds(); };
    env.date = [] { return Clock::now(); };
    NetGuardRunner runner(env, dir.path());
    runner.set(on());
    runner.start();

    // Another program leaves the command as a sender does: written beside, then renamed.
    auto sendFromChild = [&](NetGuardCommand command) {
        const std::string text = *Json::toJson(command, Json::Form::reference);
        const fs::path file = dir / NetGuardFiles::commandName;
        // A rename within one folder replaces the file in a single step, so the runner cannot pick
        // up half a command. The single quotes carry the JSON's double quotes through the shell.
        const std::string script = "printf '%s' '" + text + "' > '" + file.string() + ".new' && mv '" + file.string() +
                                   ".new' '" + file.string() + "'";
        ASSERT_EQ(std::system(script.c_str()), 0);
    };
    // A command counts as taken once its file is gone, whether or not it was obeyed. The last look
    // after the loop decides, so a file removed right at the deadline still passes.
    auto waitUntilTaken = [&] {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Files::exists(dir / NetGuardFiles::commandName) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !Files::exists(dir / NetGuardFiles::commandName);
    };

    // Thirty minutes is not a duration on offer; a command 30 seconds old is stale.
    sendFromChild({NetGuardCommand::Action::pause, {}, 30, Clock::now()});
    // Waiting here keeps the second command from overwriting the first before it has been looked
    // at.
    ASSERT_TRUE(waitUntilTaken());
    sendFromChild({NetGuardCommand::Action::pause, {}, 15, Clock::now() - std::chrono::seconds(30)});
    ASSERT_TRUE(waitUntilTaken());
    // Both files were consumed, yet neither command took effect.
    EXPECT_FALSE(runner.config().paused);

    const Date sent = Clock::now();
    sendFromChild({NetGuardCommand::Action::pause, {}, 15, sent});
    ASSERT_TRUE(waitUntilTaken());
    NetGuardConfig paused = runner.config();
    EXPECT_TRUE(paused.paused);
    ASSERT_TRUE(paused.pausedUntil);
    // Its date plus 15 minutes, as far as seconds since 2001 in a double keep it.
    EXPECT_NEAR(Clock::secondsBetween(sent, *paused.pausedUntil), 900, 1e-5);
    runner.stop();
}

}  // namespace
}  // namespace netGuardRunnerFilesTest
