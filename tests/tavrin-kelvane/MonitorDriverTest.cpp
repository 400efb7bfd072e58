// The monitor run from outside by its driver (tests/driver/MonitorDriver.cpp): this
// machine's sampler supplies the processes, the script sets the clock, the load and the
// memory, and answers as the owner. What it does is read where anyone could: the data
// folder's files, the processes' states and cgroups, and the tool's answers.

#include "AgentStandIn.hpp"
#include "EventLoop.hpp"
#include "MonitorDriver.hpp"
#include "TestApps.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace monitorDriverTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using monitorDriver::Driver;
using monitorDriver::patience;

using Agent = AgentStandIn;

// Shows the agent's tree to the driver's guard (it sees no other: the machine's own agents
// are left alone).
bool guarded(Driver& driver, const Agent& agent) { return driver.send("guard " + std::to_string(agent.pid())) == "ok"; }

// The action log's lines whose kind starts with `prefix`, oldest first.
std::vector<VantorStore::Action> logged(const std::string& prefix) {
    // Inserting at the front reverses the order tailActions hands out, so lines[0] is the earliest
    // entry and back() the latest. The test is on a prefix: "guard_" gathers guard_slowed,
    // guard_refused, guard_paused and the rest in one list, which lets a test notice an entry of a
    // kind it did not expect.
    std::vector<VantorStore::Action> lines;
    for (const VantorStore::Action& a : VantorStore::tailActions(VantorStore::actionsFile(), 1 << 20))
        if (a.kind.rfind(prefix, 0) == 0) lines.insert(lines.begin(), a);
    return lines;
}

// Text for failure messages: one line per action, so a wrong count shows what was logged instead.
std::string described(const std::vector<VantorStore::Action>& lines) {
    std::string out;
    for (const auto& a : lines) out += a.actor + " " + a.kind + " " + std::to_string(a.pid) + " " + a.name + " · " + a.detail + "\n";
    return out;
}

// Looks in the store directory the driver also uses. The tests take the file's absence to mean
// that the guard has nothing left to give back.
bool guardFileExists() { return Files::exists(OverloadGuard::url(VantorStore::directory())); }

// A process that has gone, or a file that cannot be read, gives an empty string, so a search for a
// cgroup name in it fails as an ordinary expectation.
std::string cgroupOf(std::int32_t pid) { return Files::read("/proc/" + std::to_string(pid) + "/cgroup").value_or(""); }

// Calls tools of `tavvan mcp` in one session; each call's text and whether it is an error.
struct ToolAnswer {
    std::string text;
    // True until a reply says otherwise: a call that got no result counts as failed, with empty
    // text.
    bool isError = true;
};

// Writes the whole session before reading anything: the handshake under id 0, then the calls under
// ids from 1. Output is read once the tool has ended, and replies are matched by id, so they may
// come in any order. The call at index 2 has id 3, and its reply goes back to answers[2].
std::vector<ToolAnswer> callTools(const std::vector<std::pair<std::string, json>>& calls) {
    std::string input =
        json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"protocolVersion", "2025-06-18"}}}}.dump() +
        "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n";
    for (std::size_t i = 0; i < calls.size(); ++i)
        input += json{{"jsonrpc", "2.0"},
                      {"id", i + 1},
                      {"method", "tools/call"},
                      {"params", {{"name", calls[i].first}, {"arguments", calls[i].second}}}}
                     .dump() +
                 "\n";
    QProcess tool;
    tool.start(QStringLiteral(TAVVAN_BINARY), {"mcp"});
    tool.waitForStarted(static_cast<int>(patience * 1000));
    tool.write(input.c_str());
    // End of input tells the tool that no more requests follow; the wait below counts on it ending
    // by itself.
    tool.closeWriteChannel();
    tool.waitForFinished(static_cast<int>(patience * 1000));
    std::vector<ToolAnswer> answers(calls.size());
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        // With exceptions off, text that is not JSON, such as the empty piece after the last
        // newline, parses to a discarded value, which the is_object check skips.
        const json reply = json::parse(line.toStdString(), nullptr, false);
        // Notifications carry no id and the handshake's reply has id 0; neither belongs to a call.
        if (!reply.is_object() || !reply.contains("id") || !reply["id"].is_number() || reply["id"] == 0) continue;
        const std::size_t index = reply["id"].get<std::size_t>() - 1;
        // A JSON-RPC error reply has no "result", so its entry keeps the defaults: an error
        // without text.
        if (index >= answers.size() || !reply.contains("result")) continue;
        answers[index].text = reply["result"]["content"][0]["text"].get<std::string>();
        // A result may leave "isError" out, which means the call succeeded.
        answers[index].isError = reply["result"].value("isError", false);
    }
    return answers;
}

// Asks the owner, as an agent does, to quit the apps; the suggestion's id, or why not.
std::string suggestQuit(const std::vector<const TestApp*>& apps, const std::string& reason, std::string& why) {
    // The apps go in as pids written as strings, which points at the test's own processes whatever
    // else on the machine has the same name.
    json names = json::array();
    for (const TestApp* app : apps) names.push_back(std::to_string(app->pid()));
    const ToolAnswer answer = callTools({{"suggest_quit_apps", {{"apps", names}, {"reason", reason}}}}).at(0);
    // Set on success too, when it holds the answer's JSON; callers read it as a reason only if the
    // returned id is empty.
    why = answer.text;
    if (answer.isError) return "";
    return json::parse(answer.text, nullptr, false).value("id", "");
}

// A hidden panel shows nothing, even if it still carries texts, and an answer that was not JSON
// counts as hidden. The match is on part of a text, so callers can give just a name.
bool shows(const json& panel, const std::string& text) {
    if (!panel.is_object() || !panel["shown"].get<bool>()) return false;
    for (const json& t : panel["texts"])
        if (t.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// The tick sees the overload at second 0 and the two passes fall at 3 and 6 s. What follows
// depends on whether this machine lets the guard write cgroups, so both outcomes are accepted, but
// exactly one entry must be logged either way.
TEST(MonitorDriver, SixSecondsOverloadedSlowsTheAgentsChildrenOrTheRefusalIsLogged) {
    Agent agent;
    Driver driver;
    ASSERT_TRUE(driver.started());
    ASSERT_TRUE(guarded(driver, agent));
    ASSERT_EQ(driver.send("level overloaded"), "ok");
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_TRUE(driver.passes(2));
    const std::vector<VantorStore::Action> lines = logged("guard_");
    ASSERT_EQ(lines.size(), 1u) << described(lines);
    // Read from disk in the test's own process: this is the state the driver saved, not a copy in
    // memory.
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    ASSERT_TRUE(saved);
    if (lines[0].kind == "guard_slowed") {
        EXPECT_EQ(lines[0].name, "2");
        for (std::int32_t pid : agent.children())
            EXPECT_NE(cgroupOf(pid).find("tavrin-kelvane-guard-"), std::string::npos) << cgroupOf(pid);
        // Comparing whole sets also catches a process slowed that is not one of the agent's
        // children. The extra parentheses keep the commas from splitting the macro's arguments.
        EXPECT_EQ(saved->demoted, (std::set<std::int32_t>(agent.children().begin(), agent.children().end())));
        // Calm for long enough, and every child has its priority back.
        ASSERT_EQ(driver.send("level ok"), "ok");
        // 40 passes of 3 s make 120 s of calm.
        ASSERT_TRUE(driver.passes(40));
        EXPECT_EQ(logged("guard_restored").size(), 1u) << described(logged("guard_"));
    } else {
        std::cout << "[          ] cgroups cannot be written here: " << described(lines);
        EXPECT_EQ(lines[0].kind, "guard_refused");
        for (std::int32_t pid : agent.children())
            EXPECT_NE(lines[0].detail.find("pid " + std::to_string(pid)), std::string::npos) << lines[0].detail;
        // A refusal leaves no process recorded as slowed, so the calm that follows has nothing to
        // restore and the log must still hold the single refusal.
        EXPECT_TRUE(saved->demoted.empty());
        ASSERT_EQ(driver.send("level ok"), "ok");
        ASSERT_TRUE(driver.passes(40));
        EXPECT_EQ(logged("guard_").size(), 1u) << described(logged("guard_"));
    }
    EXPECT_FALSE(guardFileExists());
    // The driver has to be told to leave before finish(), which otherwise waits out its patience
    // and returns -1.
    ASSERT_EQ(driver.send("quit"), "ok");
    EXPECT_EQ(driver.finish(), 0);
}

// The sizes come from the script, so the larger child needs no real memory. The smaller one must
// keep running throughout: the pause takes one tree, not the whole agent.
TEST(MonitorDriver, CriticalMemoryPausesTheLargestTreeUntilMemoryRecovers) {
    Agent agent;
    const std::int32_t big = agent.children()[0], small = agent.children()[1];
    Driver driver;
    ASSERT_TRUE(driver.started());
    ASSERT_TRUE(guarded(driver, agent));
    ASSERT_EQ(driver.send("memory " + std::to_string(big) + " 1536"), "ok");
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    // This tick sees critical memory at second 0, so the fourth pass is at 12 s, still too early,
    // and the fifth at 15 s is the one that pauses.
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_TRUE(driver.passes(4));  // 12 s
    EXPECT_TRUE(agent.childrenRun());
    ASSERT_TRUE(driver.passes(1));  // 15 s
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->paused.size(), 1u) << described(logged("guard_"));
    // The saved entry is checked against the real process states: every pid it lists has to be
    // stopped.
    for (std::int32_t pid : saved->paused[0].pids) EXPECT_TRUE(agent.stopped(pid)) << pid;
    EXPECT_TRUE(agent.stopped(big));
    // 'T' is the state letter Linux gives a stopped process.
    EXPECT_NE(processState(small), 'T');
    const std::vector<VantorStore::Action> paused = logged("guard_paused");
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_EQ(paused[0].pid, big);
    EXPECT_EQ(paused[0].detail, "1536 MB · memory critical");

    // Thirty seconds of safe memory, and the tree runs again.
    ASSERT_EQ(driver.send("pressure normal"), "ok");
    // No tick follows the change to normal, so safe memory is first seen by the pass at 3 s. The
    // tenth pass, at 30 s, has seen 27 s of it and the tree stays stopped; the eleventh, at 33 s,
    // completes the thirty.
    ASSERT_TRUE(driver.passes(10));
    EXPECT_TRUE(agent.stopped(big));
    ASSERT_TRUE(driver.passes(1));
    EXPECT_TRUE(agent.childrenRun());
    const std::vector<VantorStore::Action> resumed = logged("guard_resumed");
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(resumed[0].pid, big);
    EXPECT_EQ(resumed[0].detail, "memory recovered");

    // Calm: what was slowed gets its priority back, and the guard's file goes.
    ASSERT_TRUE(driver.passes(40));
    // The counts are compared with each other because slowing may have been refused on this
    // machine, and then both are zero.
    EXPECT_EQ(logged("guard_restored").size(), logged("guard_slowed").size()) << described(logged("guard_"));
    EXPECT_FALSE(guardFileExists());
}

// Both rounds use the same agent, so the order of the signals matters: SIGTERM leaves the children
// running and no guard file, which is the state the SIGKILL round has to start from.
TEST(MonitorDriver, WhatIsPausedRunsAgainWhenTheApplicationQuitsOrStartsAfterBeingKilled) {
    Agent agent;
    const std::int32_t big = agent.children()[0];
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        Driver driver;
        ASSERT_TRUE(driver.started());
        ASSERT_TRUE(guarded(driver, agent));
        ASSERT_EQ(driver.send("memory " + std::to_string(big) + " 1536"), "ok");
        ASSERT_EQ(driver.send("pressure critical"), "ok");
        ASSERT_EQ(driver.send("tick"), "ok");
        // Five passes after the tick make the 15 s of critical memory that lead to a pause.
        ASSERT_TRUE(driver.passes(5));
        ASSERT_TRUE(agent.stopped(big)) << described(logged("guard_"));
        driver.signal(signal);
        if (signal == SIGTERM) {
            // Exit status 0 shows that the driver handled SIGTERM and left in the ordinary way,
            // resuming the children and removing its file before it ended.
            EXPECT_EQ(driver.finish(), 0);
            EXPECT_TRUE(agent.childrenRun());
            EXPECT_FALSE(guardFileExists());
            continue;
        }
        // finish() gives a plain 128 for any death by signal, without adding the signal's number
        // as reap() does.
        EXPECT_EQ(driver.finish(), 128);
        // SIGKILL cannot be handled, and a stopped process stays stopped when the one that stopped
        // it dies. The file is what tells the next run whom to continue.
        EXPECT_TRUE(agent.stopped(big));
        EXPECT_TRUE(guardFileExists());
        // The next run gives it back before it samples anything.
        Driver next;
        ASSERT_TRUE(next.started());
        // Checked before any command is sent, so the resume has to come from starting up and not
        // from a pass.
        EXPECT_TRUE(agent.childrenRun());
        ASSERT_EQ(next.send("quit"), "ok");
        EXPECT_EQ(next.finish(), 0);
    }
}

// The request is filed through the tool before the driver's first pass, as an agent would do it,
// and its reason is followed into the log. The driver then plays the owner: one app obeys SIGTERM,
// the other has to be forced.
TEST(MonitorDriver, TheOwnerQuitsAnAgentsProposedAppsAndForcesTheOneThatIgnoredIt) {
    TestApp writer("Writer");
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    Driver driver;
    ASSERT_TRUE(driver.started());
    std::string why;
    const std::string id = suggestQuit({&writer, &stubborn}, "Сборка идёт", why);
    if (id.empty()) {
        // Only this answer means that the machine's sampler missed the apps; any other is a real
        // failure.
        if (why.rfind("None of ", 0) == 0) GTEST_SKIP() << "this machine's sampler does not list the test apps: " << why;
        FAIL() << why;
    }
    ASSERT_EQ(driver.send("tick"), "ok");
    json panel = driver.panel();
    ASSERT_TRUE(shows(panel, "ИИ просит освободить ресурсы")) << panel.dump();
    EXPECT_TRUE(shows(panel, "Writer") && shows(panel, "Stubborn")) << panel.dump();

    ASSERT_EQ(driver.send("close Writer"), "ok");
    // reap() reports a death by signal as 128 plus its number: 143 here shows that Writer got
    // SIGTERM and was not killed outright.
    EXPECT_EQ(writer.reap(), 128 + SIGTERM);
    std::vector<VantorStore::Action> quits = logged("quit_app");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].actor, "owner");
    EXPECT_EQ(quits[0].pid, writer.pid());
    EXPECT_EQ(quits[0].detail, "Сборка идёт");

    ASSERT_EQ(driver.send("close Stubborn"), "ok");
    const ToolAnswer result = callTools({{"suggestion_result", {{"id", id}}}}).at(0);
    ASSERT_FALSE(result.isError) << result.text;
    const json answered = json::parse(result.text, nullptr, false);
    EXPECT_EQ(answered.value("status", ""), "answered") << result.text;
    // The answer records what the owner chose, not what has ended: Stubborn is listed although it
    // is still running. Two plain strings in braces make a JSON array here, not a key with its
    // value.
    EXPECT_EQ(answered["quit"], (json{"Writer", "Stubborn"})) << result.text;

    // Six seconds on, it still runs: an ignored quit.
    EXPECT_TRUE(stubborn.running());
    // Moves the clock without a pass, so the panel is polled until it names the app.
    ASSERT_EQ(driver.send("advance 6"), "ok");
    ASSERT_TRUE(pumpUntil([&] { return driver.panel().value("ignoredQuit", json()) == "Stubborn"; }, patience));
    const std::vector<VantorStore::Action> ignored = logged("quit_ignored");
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0].pid, stubborn.pid());

    ASSERT_EQ(driver.send("force"), "ok");
    EXPECT_EQ(stubborn.reap(), 128 + SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return driver.panel()["ignoredQuit"].is_null(); }));
    quits = logged("quit_app");
    // Three entries: the quit of Writer, the first quit of Stubborn and the forced one, which
    // comes last and puts "force" before the same reason.
    ASSERT_EQ(quits.size(), 3u) << described(quits);
    EXPECT_EQ(quits.back().detail, "force · Сборка идёт");
    EXPECT_EQ(quits.back().pid, stubborn.pid());
    EXPECT_TRUE(logged("quit_refused").empty()) << described(logged("quit_refused"));
}

// One app is kept by name and the other falls under "not now"; both must end up in the same state,
// put off for 3600 s and reported to the agent as kept.
TEST(MonitorDriver, KeepingAndNotNowLeaveTheAppsAloneForAnHour) {
    TestApp kept("Kept");
    TestApp later("Later");
    Driver driver;
    ASSERT_TRUE(driver.started());
    std::string why;
    const std::string id = suggestQuit({&kept, &later}, "", why);
    if (id.empty()) {
        if (why.rfind("None of ", 0) == 0) GTEST_SKIP() << "this machine's sampler does not list the test apps: " << why;
        FAIL() << why;
    }
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_EQ(driver.send("keep Kept"), "ok");
    ASSERT_TRUE(pumpUntil([&] { return shows(driver.panel(), "оставлена"); }, patience)) << driver.panel().dump();
    const std::vector<VantorStore::Action> declined = logged("declined");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_EQ(declined[0].actor, "owner");
    EXPECT_EQ(declined[0].name, "Kept");

    ASSERT_EQ(driver.send("not-now"), "ok");
    const json panel = driver.panel();
    EXPECT_FALSE(panel["shown"].get<bool>());
    for (const TestApp* app : {&kept, &later}) {
        // The time left is filed under the app's root, not its name or pid.
        ASSERT_TRUE(panel["keptFor"].contains(app->root())) << panel.dump();
        EXPECT_NEAR(panel["keptFor"][app->root()].get<double>(), 3600, 1);
    }
    const json answered = json::parse(callTools({{"suggestion_result", {{"id", id}}}}).at(0).text, nullptr, false);
    EXPECT_EQ(answered.value("status", ""), "answered");
    EXPECT_EQ(answered["kept"], (json{"Kept", "Later"}));
    EXPECT_TRUE(kept.running());
    EXPECT_TRUE(later.running());
}

TEST(MonitorDriver, TheApplicationProposesHeavyAppsItselfAndNotNowPutsThemOffForAnHour) {
    // However full this machine's disk, the overload is not the full disk's alone: a
    // threshold above any free space the test machine has must not stop the proposal.
    UserDefaults::open(QueueGuardSettings::suite)->set("lowDiskGB", std::int64_t{200});
    // Ordinary small processes; the 2048 set below through the driver is what makes them heavy.
    TestApp heavy("Heavy");
    TestApp bulky("Bulky");
    Driver driver;
    ASSERT_TRUE(driver.started());
    for (const TestApp* app : {&heavy, &bulky})
        ASSERT_EQ(driver.send("memory " + std::to_string(app->pid()) + " 2048"), "ok");
    ASSERT_EQ(driver.send("level overloaded"), "ok");
    ASSERT_EQ(driver.send("tick"), "ok");
    // The apps the pass saw, as the sample it saved lists them.
    const std::optional<VantorSnapshot> seen = VantorStore::cachedStatus(3600);
    ASSERT_TRUE(seen);
    for (const TestApp* app : {&heavy, &bulky}) {
        // Matched by main pid, so another app with the same name does not count. Without this
        // check a sampler that misses the test apps would look like a missing proposal.
        if (std::none_of(seen->apps.begin(), seen->apps.end(), [&](const AppGroup& a) { return a.mainPid == app->pid(); }))
            GTEST_SKIP() << "this machine's sampler does not list " << app->name() << " among its apps";
    }
    // One jump of 30 s after the tick that first saw the overload, then a pass that has to make
    // the proposal.
    ASSERT_TRUE(driver.passAt(30));
    json panel = driver.panel();
    EXPECT_TRUE(shows(panel, "Мак перегружен")) << panel.dump();
    EXPECT_TRUE(shows(panel, "Heavy") && shows(panel, "Bulky")) << panel.dump();
    const std::vector<QuitSuggestion> pending = VantorStore::pendingSuggestions();
    ASSERT_EQ(pending.size(), 1u);
    // The source tells the application's own proposal from one an agent filed through the tool.
    EXPECT_EQ(pending[0].source, "vantor");

    ASSERT_EQ(driver.send("not-now"), "ok");
    panel = driver.panel();
    EXPECT_FALSE(panel["shown"].get<bool>());
    for (const TestApp* app : {&heavy, &bulky}) {
        // A missing entry reads as 0 and fails the comparison.
        EXPECT_NEAR(panel["keptFor"].value(app->root(), 0.0), 3600, 1);
    }

    // Ten minutes on, still overloaded: a new proposal would leave them out; an hour on,
    // they are proposed again.
    ASSERT_TRUE(driver.passAt(601));
    panel = driver.panel();
    EXPECT_FALSE(shows(panel, "Heavy") || shows(panel, "Bulky")) << panel.dump();
    // The machine's real apps may be proposed in the meantime. Putting that proposal off clears
    // the panel before the next step.
    if (panel["shown"].get<bool>()) {
        ASSERT_EQ(driver.send("not-now"), "ok");
    }
    // 601 + 3000 = 3601 s since the first "not now", one second past the hour for Heavy and Bulky.
    ASSERT_TRUE(driver.passAt(3000));
    panel = driver.panel();
    EXPECT_TRUE(shows(panel, "Heavy") && shows(panel, "Bulky")) << panel.dump();
    EXPECT_TRUE(heavy.running());
    EXPECT_TRUE(bulky.running());
}

// Both requests are in the store before the driver starts, with creation times in the past, so a
// single tick has to expire them without the clock being moved.
TEST(MonitorDriver, StaleRequestsExpire) {
    const fs::path pending = VantorStore::directory() / "uninstalls" / "pending";
    fs::create_directories(pending);
    // The byte count is 2^53 + 1, which a double cannot hold. It comes back unchanged only if the
    // driver keeps it an integer when it rewrites the document.
    const json uninstall = {{"id", "old"},
                          {"created", IsoDate::format(Clock::now() - std::chrono::seconds(1000))},
                          {"status", "pending"},
                          {"reason", "an app of an agent"},
                          {"bytes", 9007199254740993ULL},
                          {"items", json::array({json{{"path", "/home/u/.cache/x"}, {"safe", true}}})}};
    ASSERT_TRUE(Files::writeAtomically(pending / "old.json", uninstall.dump()));
    VantorStore::addScan(VantorStore::ScanRequest{"S1", Clock::now() - std::chrono::seconds(601), std::string("/"),
                                                  std::nullopt});
    Driver driver;
    ASSERT_TRUE(driver.started());
    ASSERT_EQ(driver.send("tick"), "ok");
    const std::optional<std::string> done = Files::read(VantorStore::directory() / "uninstalls" / "done" / "old.json");
    ASSERT_TRUE(done);
    // Nothing but the status may differ: the whole document is compared, so a field lost or
    // altered on the way to "done" fails the test.
    json expected = uninstall;
    expected["status"] = "expired";
    EXPECT_EQ(json::parse(*done), expected);
    // The request has to be moved, not copied; left in "pending" it would still count as waiting.
    EXPECT_FALSE(Files::exists(pending / "old.json"));
    EXPECT_EQ(VantorStore::scanResult("S1"), R"({"error":"expired before Tavrin Kelvane got to it"})");
}

}  // namespace monitorDriverTest
