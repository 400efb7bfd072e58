// The tool server's tools, called in-process through the dispatcher: the argument rules,
// the fixed texts, the refusals and each tool's answer.

#include "tavvan/MCPServer.hpp"
#include "tavvan/MCPTools.hpp"

#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "AppStandIn.hpp"
#include "ChildProcess.hpp"
#include "TestFolder.hpp"
#include "tavvan/BusyQueue.hpp"
#include "tavvan/FakeAgent.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/StatusFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <optional>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <thread>
#include <limits>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

using nlohmann::json;

// Runs one tool on a server made for that single call and gone when it returns, so nothing a
// server object remembers can carry over from one call to the next. Tests that need several calls
// on one server, or a server with its own clock, construct MCPServer themselves.
MCPServer::ToolResult call(const std::string& name, const json& arguments = json::object()) {
    MCPServer server;
    return server.callTool(name, arguments);
}

// Checks with EXPECT rather than ASSERT because an ASSERT macro cannot be used in a function that
// returns a value. After a refusal the text therefore still goes to json::parse, which throws when
// it is not JSON, and the exception ends the calling test.
json parsed(const MCPServer::ToolResult& result) {
    EXPECT_FALSE(result.isError) << result.text;
    return json::parse(result.text);
}

// Fractions are cut towards zero, so 5.9 gives 5 and -5.9 gives -5. A text may have one sign and
// then digits up to its end: a space, a point or a second sign makes the whole argument absent.
// Numbers outside the 64-bit signed range are absent too, not clamped: "9223372036854775807"
// passes and the next integer up does not.
TEST(MCPArguments, IntegersFromNumbersFlagsAndDecimalTexts) {
    // Has the full optional type so that it can stand in the table and be compared directly with
    // what intArgument returns.
    constexpr auto none = std::optional<std::int64_t>();
    const struct {
        json value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {5, 5},
        {-5, -5},
        {5.9, 5},
        {-5.9, -5},
        {true, 1},
        {false, 0},
        {"30", 30},
        {"+7", 7},
        {"-7", -7},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", none},
        {std::numeric_limits<std::uint64_t>::max(), none},
        {1e30, none},
        {1e300, none},
        {-1e300, none},
        {"", none},
        {"+", none},
        {"+-5", none},
        {"--5", none},
        {" 5", none},
        {"5 ", none},
        {"5x", none},
        {"5.0", none},
        {"0x10", none},
        {nullptr, none},
        {json::array({5}), none},
        {json::object(), none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MCPServer::intArgument("n", json{{"n", c.value}}), c.expected) << c.value.dump();
    // A missing key and arguments that are not an object at all both count as "no value"; neither
    // may throw.
    EXPECT_EQ(MCPServer::intArgument("n", json::object()), none);
    EXPECT_EQ(MCPServer::intArgument("n", json::array()), none);
}

// No conversion between kinds here, unlike the integers above: the text "true" and the number 1
// are not flags, and 5 is not a text. A value of the wrong kind reads as absent.
TEST(MCPArguments, OtherKindsTakeOnlyTheirOwnType) {
    EXPECT_EQ(MCPServer::boolArgument("b", json{{"b", true}}), true);
    EXPECT_EQ(MCPServer::boolArgument("b", json{{"b", false}}), false);
    EXPECT_EQ(MCPServer::boolArgument("b", json{{"b", "true"}}), std::nullopt);
    EXPECT_EQ(MCPServer::boolArgument("b", json{{"b", 1}}), std::nullopt);
    // An empty text is a value, not an absent one. A tool that wants to refuse blank text has to
    // check for that itself.
    EXPECT_EQ(MCPServer::textArgument("t", json{{"t", ""}}), "");
    EXPECT_EQ(MCPServer::textArgument("t", json{{"t", 5}}), std::nullopt);
    using Names = std::vector<std::string>;
    EXPECT_EQ(MCPServer::listArgument("l", json{{"l", {"a", "b"}}}), (Names{"a", "b"}));
    // An empty list is likewise present and distinct from nullopt.
    EXPECT_EQ(MCPServer::listArgument("l", json{{"l", json::array()}}), Names{});
    // One element that is not a string makes the whole list absent; it is not dropped with the
    // rest kept.
    EXPECT_EQ(MCPServer::listArgument("l", json{{"l", {"a", 1}}}), std::nullopt);
    EXPECT_EQ(MCPServer::listArgument("l", json{{"l", "a"}}), std::nullopt);
}

// Tool names are matched with their letter case, so "System_Status" is unknown although
// system_status exists. The refusal repeats the name as given, and for the empty name it ends
// after the space.
TEST(MCPTools, NamesNoToolBearsAreUnknown) {
    for (const std::string name : {"nope", "", "System_Status", "Suggest_Cleanup", "Disk_Usage", "Network_Trail"}) {
        const auto result = call(name);
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.text, "Unknown tool " + name);
    }
}

TEST(MCPTools, DiskUsageRefusesUnknownDisksAndFoldersAndReusesItsScan) {
    const auto noDisk = call("disk_usage", {{"volume", "no such disk"}});
    EXPECT_TRUE(noDisk.isError);
    // The disks of the machine follow this start, so the test can fix no more of the text than
    // this.
    EXPECT_TRUE(noDisk.text.starts_with("No mounted disk \"no such disk\". Disks: ")) << noDisk.text;
    // HOME points to a temporary folder, so that "~" in a path leads to a place whose content the
    // test controls.
    TestFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    const auto noFolder = call("disk_usage", {{"path", "~/gone"}});
    EXPECT_TRUE(noFolder.isError);
    // The answer names the path after "~" is expanded and links are resolved, hence canonical() on
    // the folder that exists, with the missing name appended as plain text.
    EXPECT_EQ(noFolder.text, "No such folder: " + std::filesystem::canonical(home.path()).string() + "/gone");
    std::ofstream(home / "notes.txt") << "words\n";
    // Both paths exist, one as a regular file and one as a device, so they must get another
    // refusal than the missing folder above.
    for (const std::string& path : {std::string("~/notes.txt"), std::string("/dev/null")}) {
        const auto notFolder = call("disk_usage", {{"path", path}});
        EXPECT_TRUE(notFolder.isError) << path;
        EXPECT_EQ(notFolder.text, "Not a folder: " + (path == "/dev/null" ? path
                                                                          : std::filesystem::canonical(home.path()).string() +
                                                                                "/notes.txt"));
    }

    // The startup disk by its mount path, any letter case of its name.
    const json disks = parsed(call("disk_volumes"));
    ASSERT_FALSE(disks.empty());
    // The startup disk comes first in the list.
    EXPECT_EQ(disks[0]["startup"], true);

    TestFolder folder;
    std::filesystem::create_directories(folder / "a");
    const json first = parsed(call("disk_usage", {{"path", folder.path().string()}}));
    EXPECT_EQ(first["scanned"]["path"], folder.path().string());
    // Adding a folder between the two calls changes what a new scan would find. The second answer
    // must still equal the first in full, and since call() makes a new server each time, the kept
    // scan has to outlive the server that made it.
    std::filesystem::create_directories(folder / "b");
    const auto cached = call("disk_usage", {{"path", folder.path().string()}});
    EXPECT_EQ(json::parse(cached.text), first);
    // Asks for a new scan in spite of the kept one; checked here is that the argument is accepted.
    const auto fresh = call("disk_usage", {{"path", folder.path().string()}, {"fresh", true}});
    EXPECT_FALSE(fresh.isError);
}

// Waits for `done` with a generous deadline, for a loaded machine.
bool within(const std::function<bool()>& done, double seconds = 60) {
    // The steady clock keeps the deadline right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a deadline of zero, and it is tested once more after the last sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(MCPTools, DiskUsageScansItselfOnceTheApplicationItAskedHasQuit) {
    TestFolder folder;
    std::filesystem::create_directories(folder / "a");
    std::optional<AppStandIn> app(std::in_place, folder / "bin");
    ASSERT_GT(app->pid(), 0);
    // The tool must find the application running when it is called, or there would be no request
    // to wait for and the case under test would not arise.
    ASSERT_TRUE(within([] { return VantorStore::appProcessRunning(); }));
    // Runs on its own thread because the call blocks while it waits for the application, and this
    // thread has to end that application meanwhile.
    auto answer = std::async(std::launch::async, [&] { return call("disk_usage", {{"path", (folder / "a").string()}}); });
    // The request goes to the application, which never answers it, and then quits.
    ASSERT_TRUE(within([] { return !VantorStore::pendingScans().empty(); }));
    app.reset();
    // The limit turns a call that hangs into a failed check with a message. The future comes from
    // std::async, so its destructor still blocks until the call returns.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "still waiting for the application";
    const MCPServer::ToolResult result = answer.get();
    ASSERT_FALSE(result.isError) << result.text;
    EXPECT_EQ(json::parse(result.text)["scanned"]["path"], (folder / "a").string());
}

// A clock moved only by the call's pauses, and a keeper thread that idles until stopped.
struct PausedKeeper {
    // Seconds paused so far. The seams capture this pointer by value, so the counter lives as long
    // as any of them does, and it is atomic because the server's threads may read the clock while
    // the test or the call uses it.
    std::shared_ptr<std::atomic<double>> paused = std::make_shared<std::atomic<double>>(0);
    // The moment the clock starts from. Real time that passes during the test is not added to it,
    // so a slow machine does not use up a timeout.
    Date start = Clock::now();

    // Builds the hooks for a server under test: time is start plus the pauses made, and pausing
    // adds to that sum without sleeping. A wait of 45 seconds thus passes at once, and the sum
    // tells afterwards how long the call meant to wait.
    QueueKeeper::Seams seams() {
        QueueKeeper::Seams seams;
        seams.now = [paused = paused, start = start] {
            return start + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(paused->load()));
        };
        // Load and store are two separate steps, so the sum is right as long as one thread at a
        // time does the pausing.
        seams.pause = [paused = paused](double seconds) { paused->store(paused->load() + seconds); };
        // The predicate is false at each check, so the wait ends when a stop is requested and not
        // before. The keeper thread therefore makes no further rounds that could change the queue
        // under the test. condition_variable_any is needed because the plain condition_variable
        // has no wait that takes a stop token.
        seams.roundPause = [](double, std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any idle;
            std::unique_lock<std::mutex> hold(mutex);
            idle.wait(hold, stop, [] { return false; });
        };
        // A fixed agent pid, so that the result does not depend on which program started the
        // tests.
        seams.agent = [] { return std::optional<std::int32_t>(4242); };
        return seams;
    }
};

// The timeout is held between 0 and 45 seconds: -5 becomes 0 and 1000 becomes 45. A number in a
// text counts as that number, while "soon" is no integer and gets the default of 20, as a missing
// argument does.
TEST(MCPTools, WaitForCapacityClampsItsTimeoutAndNamesItsJob) {
    const struct {
        json arguments;
        double waited;
    } cases[] = {
        {json{{"timeout_seconds", -5}}, 0},
        {json{{"timeout_seconds", 1000}}, 45},
        {json{{"timeout_seconds", "30"}}, 30},
        {json{{"timeout_seconds", "soon"}}, 20},
        {json::object(), 20},
    };
    for (const auto& c : cases) {
        // Builds the busy queue anew for each case, so that the ticket left by the case before
        // does not change the place reported.
        tavvantest::busyQueue();
        PausedKeeper clock;
        {
            MCPServer server(clock.seams());
            const auto result = server.callTool("wait_for_capacity", c.arguments);
            EXPECT_FALSE(result.isError);
            // The running job is the ticket "busy", and the one waiting is the call's own. Running
            // out of time is an ordinary answer, not an error.
            EXPECT_EQ(result.text.rfind("Waiting: place 1 of 1, 1 running", 0), 0U) << result.text;
        }
        // The last step may end up to one pause after the timeout.
        EXPECT_LE(clock.paused->load(), c.waited + QueueKeeper::stepPause) << c.arguments.dump();
        // The lower bound allows one pause too few in the same way. For the timeout of 30 the sum
        // has to lie within one stepPause of 30; for 0 the max keeps the bound from going
        // negative.
        EXPECT_GE(clock.paused->load(), std::max(0.0, c.waited - QueueKeeper::stepPause)) << c.arguments.dump();
        // Read after the block above has destroyed the server: the ticket stays in the queue,
        // there is exactly one besides "busy", and it bears the default label.
        std::vector<std::string> labels;
        for (const QueueTicket& ticket : JobQueue::load())
            if (ticket.id != "busy") labels.push_back(ticket.label);
        EXPECT_EQ(labels, std::vector<std::string>{"MCP wait"});
    }
    tavvantest::busyQueue();
    PausedKeeper clock;
    MCPServer server(clock.seams());
    // An empty label given on purpose is kept as it is; the default "MCP wait" stands in for a
    // missing one.
    server.callTool("wait_for_capacity", json{{"timeout_seconds", 0}, {"label", ""}});
    EXPECT_EQ(JobQueue::load().back().label, "");
}

// Labels are cut to 120 letters as a reader sees them, not bytes or code points. The accented text
// has 130 letters of 3 bytes, and 360 bytes are kept, which is 120 letters. Counting code points
// would keep 60 letters, and counting bytes 40. A label of exactly 120 letters stays whole.
TEST(MCPTools, WaitForCapacityCutsItsLabelAsRunDoes) {
    std::string accents;  // "e" and a combining acute accent: one letter of three bytes
    for (int i = 0; i < 130; ++i) accents += "e\xCC\x81";
    const struct {
        std::string label;
        std::string stored;
    } cases[] = {
        {std::string(10'000'000, 'x'), std::string(120, 'x')},
        {accents, accents.substr(0, 360)},
        {std::string(120, 'y'), std::string(120, 'y')},
    };
    for (const auto& c : cases) {
        tavvantest::busyQueue();
        PausedKeeper clock;
        MCPServer server(clock.seams());
        server.callTool("wait_for_capacity", json{{"timeout_seconds", 0}, {"label", c.label}});
        // Prints the length on failure, since the first label has ten million letters.
        EXPECT_EQ(JobQueue::load().back().label, c.stored) << c.label.size();
    }
}

// The text is compared as it stands, so neither a note nor other white space may follow when there
// is nothing to report.
TEST(MCPTools, QueueStatusOfAnEmptyQueueIsAnEmptyList) {
    queuetest::freshQueue();
    const auto result = call("queue_status");
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(result.text, "[]");
}

TEST(MCPTools, QueueStatusAddsTheSimulatorNotesOnLinesOfTheirOwn) {
    queuetest::freshQueue();
    const Date now = Clock::now();
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    // The state is bad but the check is 700 seconds old, so the note must be left out. The same
    // record with a check 10 seconds ago brings it in below.
    health.checked = now - std::chrono::seconds(700);
    health.misses = 2;
    health.save(VantorStore::directory());
    EXPECT_EQ(call("queue_status").text, "[]");  // checked too long ago to be believed

    // The part of the note that is the same whether or not the start of the trouble is known.
    const std::string serviceNote =
        ": simulator jobs wait in the queue and start by themselves when it answers; do not rerun them and do not "
        "kill CoreSimulator (only the owner restarts it).";
    health.checked = now - std::chrono::seconds(10);
    health.save(VantorStore::directory());
    // No `since` has been set yet, and the note shows "?" in place of the time. The list stays on
    // the first line and the note begins on the second, so the first line alone is still valid
    // JSON.
    EXPECT_EQ(call("queue_status").text,
              "[]\nThe simulator service (CoreSimulator) is not responding since ?" + serviceNote);

    // With a start time known, the note gives it as local hours and minutes.
    health.since = now - std::chrono::seconds(200);
    health.save(VantorStore::directory());
    // U1 and U2 are listed, one with a pid and one without. U3 differs in its seventh value, true,
    // and is left out.
    SimLedger::change(VantorStore::directory(), [&](SimLedger& ledger) {
        ledger.devices["U1"] = SimLedger::Device("U1", "iPhone 15", true, 4242, now, now, false, 0);
        ledger.devices["U2"] = SimLedger::Device("U2", "iPad Air", true, std::nullopt, now, now, false, 0);
        ledger.devices["U3"] = SimLedger::Device("U3", "iPhone SE", true, 4242, now, now, true, 0);
        ledger.updated = now;
    });
    // The names come sorted, "iPad Air" before "iPhone 15", though U1 was entered first. The line
    // about simulators follows the service note.
    EXPECT_EQ(call("queue_status").text,
              "[]\nThe simulator service (CoreSimulator) is not responding since " +
                  tavvan::localTime(*health.since, "%H:%M") + serviceNote +
                  "\nSimulators outside the queue: iPad Air, iPhone 15; shut down the ones you booted when you are "
                  "done (`xcrun simctl shutdown UDID`).");
}

TEST(MCPTools, QueueStatusEntries) {
    queuetest::freshQueue();
    const Date now = Clock::now();
    QueueTicket silent = queuetest::running("silent", 0);
    // The extra 30 seconds keep the expected 7 minutes stable: the figure is cut to whole minutes,
    // so up to half a minute may pass before the call.
    silent.started = now - std::chrono::minutes(7) - std::chrono::seconds(30);
    silent.seen = now;
    silent.runsCommand = true;
    // One second short of 11 minutes: 659 / 60 is cut to 10, which shows that the silence is not
    // rounded up.
    silent.silentSeconds = 659;
    silent.limitSeconds = 3600;
    // The same agent as the caller's, with or without one among the ancestors of the test program,
    // so that the entry counts as "yours" in both cases.
    silent.agent = Session::myAgent();
    QueueTicket plain = queuetest::waiting("plain");
    plain.created = plain.seen = now;
    plain.folder = "";
    // Has to differ from the caller's agent however the tests are started: no agent if there is
    // one, a made-up pid if there is none. That gives "yours": false either way.
    plain.agent = Session::myAgent() ? std::nullopt : std::optional<std::int32_t>(4242);
    queuetest::storeTickets({silent, plain});

    const json entries = parsed(call("queue_status"));
    ASSERT_EQ(entries.size(), 2U);
    // The whole object is compared, so a field too many fails as well. waiting_behind is 1 for the
    // ticket "plain", and the limit of 3600 seconds is shown as 60 minutes.
    EXPECT_EQ(entries[0], (json{{"state", "running"},
                                {"label", "build"},
                                {"project", "app"},
                                {"minutes", 7},
                                {"yours", true},
                                {"silent_minutes", 10},
                                {"waiting_behind", 1},
                                {"limit_minutes", 60},
                                {"pid", ::getpid()}}));
    // A waiting job carries none of the fields on silence, limit or pid, and an empty folder gives
    // an empty project, not a missing one.
    EXPECT_EQ(entries[1], (json{{"state", "waiting"}, {"label", "build"}, {"project", ""}, {"minutes", 0}, {"yours", false}}));
}

// A pid that is no integer counts as missing, and a reason of blanks counts as none. The reason is
// asked for before the process is looked up, so pid 5 gets the same answer whether or not it
// exists. Pids 0 and -1 must not reach kill(), where they mean a whole group of processes.
// 4294967296 plus our own pid would become our own pid if cut to 32 bits; the answer must name the
// full number.
TEST(MCPTools, KillAIProcessRefusals) {
    // Passed as a text below, which also shows that a pid may come in that form.
    const std::string me = std::to_string(::getpid());
    const struct {
        json arguments;
        std::string text;  // the whole answer, or its start when it ends in "…"
    } cases[] = {
        {json{{"reason", "hung"}}, "pid is required"},
        {json{{"pid", "12a"}, {"reason", "hung"}}, "pid is required"},
        {json{{"pid", 5}}, "reason is required"},
        {json{{"pid", 5}, {"reason", "   "}}, "reason is required"},
        {json{{"pid", 5}, {"reason", 7}}, "reason is required"},
        {json{{"pid", 0}, {"reason", "hung"}}, "No process with pid 0."},
        {json{{"pid", -1}, {"reason", "hung"}}, "No process with pid -1."},
        {json{{"pid", 1}, {"reason", "hung"}}, "Refused to stop …"},
        {json{{"pid", me}, {"reason", "hung"}}, "Refused to stop …"},
        {json{{"pid", 4294967296LL + ::getpid()}, {"reason", "hung"}},
         "No process with pid " + std::to_string(4294967296LL + ::getpid()) + "."},
        {json{{"pid", "-2147483649"}, {"reason", "hung"}}, "No process with pid -2147483649."},
    };
    for (const auto& c : cases) {
        const auto result = call("kill_ai_process", c.arguments);
        EXPECT_TRUE(result.isError) << c.arguments.dump();
        const std::string ellipsis = "…";
        // For these cases the rest of the answer depends on the process, so the start is compared.
        // The mark is removed by its size in bytes, as it takes more than one in UTF-8.
        if (c.text.ends_with(ellipsis))
            EXPECT_EQ(result.text.rfind(c.text.substr(0, c.text.size() - ellipsis.size()), 0), 0U) << result.text;
        else
            EXPECT_EQ(result.text, c.text);
    }
    // The caller's own pid is refused for being part of the chain of processes that leads to the
    // caller.
    EXPECT_NE(call("kill_ai_process", json{{"pid", me}, {"reason", "hung"}}).text.find("process chain"),
              std::string::npos);
}

// Only agents call the tool server, so a caller without an agent among its ancestors
// still may not stop the work of a live session.
TEST(MCPTools, KillAIProcessNeverGivesTheOwnersRights) {
    // Stands for another live session: an agent process and a `sleep` task that belongs to it.
    tavvantest::FakeAgent other;
    ASSERT_GT(other.task(), 0);
    const auto result = call("kill_ai_process", json{{"pid", other.task()}, {"reason", "hung"}});
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, "Refused to stop sleep (pid " + std::to_string(other.task()) +
                               "): it belongs to another live AI session (agent pid " + std::to_string(other.agent()) +
                               "). Do not disturb it; wait_for_capacity or ask the owner.");
    // A refusal must have no effect: the task is still there, and the action log has no entry.
    EXPECT_TRUE(ProcessSignals::startTicks(other.task()).has_value());
    EXPECT_TRUE(VantorStore::tailActions(1 << 20).empty());
}

TEST(MCPTools, SuggestionResultReadsTheRecordByItsId) {
    QuitSuggestion suggestion = QuitSuggestion::make(
        "ai", "slow build", {{"Editor", "/opt/editor", std::nullopt, 321, 80, 1 << 30}, {"Player", "/opt/player", "p", 322, 5, 0}});
    // Sets by hand what the owner's answer would have set, then stores the record, so that the
    // tool has an answered suggestion to read.
    suggestion.status = "answered";
    suggestion.quit = {"/opt/editor"};
    suggestion.kept = {"/opt/player"};
    VantorStore::addSuggestion(suggestion);
    // quit and kept hold paths while apps holds names. The comparison is exact, so the reason and
    // the source must not appear in the answer.
    EXPECT_EQ(parsed(call("suggestion_result", json{{"id", suggestion.id}})),
              (json{{"id", suggestion.id},
                    {"status", "answered"},
                    {"quit", {"/opt/editor"}},
                    {"kept", {"/opt/player"}},
                    {"apps", {"Editor", "Player"}}}));

    // An id is a plain name and not a path: even "../" or "x/" before an id that exists must not
    // find the record. Ids of another type and the empty one get the same answer.
    for (const json& id : {json("NOT-THERE"), json(""), json("."), json(".."), json("..."), json("../" + suggestion.id),
                           json("x/" + suggestion.id), json(5), json(nullptr)}) {
        const auto result = call("suggestion_result", json{{"id", id}});
        EXPECT_TRUE(result.isError) << id.dump();
        EXPECT_EQ(result.text, "Unknown suggestion id");
    }
    EXPECT_EQ(call("suggestion_result").text, "Unknown suggestion id");
}

// Goes through the dispatcher and so measures the real machine. Its heavy apps are unknown here,
// hence the comparison of the start of the text and the count taken before the call.
TEST(MCPTools, SuggestQuitAppsNamingNoHeavyAppWritesNothing) {
    const auto before = VantorStore::pendingSuggestions().size();
    const auto result = call("suggest_quit_apps", json{{"apps", {"No-Such-App-x1", "another"}}, {"reason", "slow"}});
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text.rfind(R"(None of ["No-Such-App-x1", "another"] is among the heavy apps now. Heavy apps: )", 0),
              0U)
        << result.text;
    EXPECT_EQ(VantorStore::pendingSuggestions().size(), before);
}

// A snapshot of heavy apps: the owner's editor and player, an AI agent, and enough other
// owner's apps that the list of heavy apps is cut at eight.
VantorSnapshot heavyApps() {
    // Nothing here is measured, so the tests that use this snapshot can compare whole texts.
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    auto app = [](std::string name, std::optional<std::string> bundleID, std::int32_t pid, ProcessCategory category) {
        AppGroup group;
        group.name = std::move(name);
        // Built from group.name because `name` has been moved from by now. The tests below expect
        // this form, such as "/opt/Editor".
        group.bundlePath = "/opt/" + group.name;
        group.bundleID = std::move(bundleID);
        group.mainPid = pid;
        group.cpuPercent = 40.5;
        group.memoryBytes = 3ULL << 30;
        group.category = category;
        return group;
    };
    snapshot.apps = {app("Editor", "com.example.Editor", 4242, ProcessCategory::userApp),
                     app("Claude", std::nullopt, 4343, ProcessCategory::aiAgent),
                     app("Player", "com.example.player", 4444, ProcessCategory::userApp)};
    // Seven more make nine apps of the owner. A list cut at eight ends with Tool6, so Tool7 is not
    // shown, though it can still be proposed by name.
    for (int i = 1; i <= 7; ++i)
        snapshot.apps.push_back(app("Tool" + std::to_string(i), std::nullopt, 5000 + i, ProcessCategory::userApp));
    return snapshot;
}

// One AI tool among the names refuses the whole request: "editor" with "4343" proposes nothing,
// although the editor alone would do. The refusal lists just the names that stand in the way. A
// pid must match exactly, so "4242 " with its space finds no app.
TEST(MCPTools, SuggestQuitAppsRefusesWithoutWritingAnything) {
    const VantorSnapshot snapshot = heavyApps();
    const struct {
        json apps;
        std::string text;
        bool isError;
    } cases[] = {
        {json{"claude"}, "Not the owner's regular apps (AI tools are not proposed): Claude", true},
        {json{"editor", "4343"}, "Not the owner's regular apps (AI tools are not proposed): Claude", true},
        {json{"Nope", "4242 "},
         R"(None of ["Nope", "4242 "] is among the heavy apps now. Heavy apps: Editor, Player, Tool1, Tool2, )"
         "Tool3, Tool4, Tool5, Tool6",
         true},
    };
    for (const auto& c : cases) {
        const auto result = MCPTools::suggestQuitApps(snapshot, json{{"apps", c.apps}, {"reason", "slow"}});
        EXPECT_EQ(result.text, c.text) << c.apps.dump();
        EXPECT_EQ(result.isError, c.isError) << c.apps.dump();
    }
    // No list of names (absent, empty, not a list, not all strings) asks for the
    // candidates, and this snapshot has none.
    for (const json& arguments : {json::object(), json{{"apps", json::array()}}, json{{"apps", "Editor"}},
                                  json{{"apps", {"Editor", 4242}}}}) {
        const auto result = MCPTools::suggestQuitApps(snapshot, arguments);
        EXPECT_EQ(result.text, "No heavy non-AI apps to propose right now.") << arguments.dump();
        EXPECT_FALSE(result.isError);
    }
    // Looked at once after all the cases: no suggestion stored and no action logged by any of
    // them.
    EXPECT_TRUE(VantorStore::pendingSuggestions().empty());
    EXPECT_TRUE(VantorStore::tailActions(1 << 20).empty());
}

// Names and bundle ids match without regard to letter case. The proposal follows the order of the
// snapshot and not of the request, so "PLAYER" before the editor's id gives Editor, Player. An app
// named twice is proposed once.
TEST(MCPTools, SuggestQuitAppsProposesByNameBundleIdOrPid) {
    const VantorSnapshot snapshot = heavyApps();
    const struct {
        json apps;
        std::vector<std::string> proposed;
    } cases[] = {
        {json{"4242"}, {"Editor"}},
        {json{"PLAYER", "com.example.editor"}, {"Editor", "Player"}},
        {json{"tool7", "tool7"}, {"Tool7"}},
    };
    // Counts the cases done so far: each must add exactly one suggestion and one action, on top of
    // those before it.
    std::size_t written = 0;
    // The tool's own measurement has just written status.json: that says nothing of the app.
    VantorStore::saveStatus(snapshot);
    for (const auto& c : cases) {
        const auto result = MCPTools::suggestQuitApps(snapshot, json{{"apps", c.apps}, {"reason", "the build is slow"}});
        const json answer = parsed(result);
        EXPECT_EQ(answer.at("apps"), json(c.proposed)) << c.apps.dump();
        EXPECT_EQ(answer.at("note"), "The Tavrin Kelvane menu-bar app is not running, so nobody sees it: ask the "
                                     "owner in chat to quit these apps instead.");
        const auto stored = VantorStore::suggestion(answer.at("id").get<std::string>());
        ASSERT_TRUE(stored) << result.text;
        EXPECT_EQ(stored->source, "ai");
        EXPECT_EQ(stored->status, "pending");
        EXPECT_EQ(stored->reason, "the build is slow");
        ASSERT_EQ(stored->items.size(), c.proposed.size());
        EXPECT_EQ(stored->items.front().name, c.proposed.front());
        EXPECT_EQ(stored->items.front().bundlePath, "/opt/" + c.proposed.front());
        EXPECT_EQ(stored->items.front().memoryBytes, 3ULL << 30);
        // Raises the count within the check. EXPECT_EQ evaluates its arguments once, and the check
        // on the action log below relies on the new value.
        EXPECT_EQ(VantorStore::pendingSuggestions().size(), ++written);

        const auto actions = VantorStore::tailActions(1 << 20);
        ASSERT_EQ(actions.size(), written);
        std::string names;
        for (const std::string& name : c.proposed) names += (names.empty() ? "" : ", ") + name;
        // The newest action comes first. Its date is taken from the record itself, as the test
        // cannot know it. The pid is 0, and the names are joined with commas in one entry.
        EXPECT_EQ(actions.front(), (VantorStore::Action{actions.front().date, "ai", "suggested", 0, names,
                                                        "the build is slow"}));
    }
    // The reason may be left out: the answer still has its three fields, id, apps and note, and
    // the logged detail is then empty.
    EXPECT_EQ(parsed(MCPTools::suggestQuitApps(snapshot, json{{"apps", {"player"}}})).size(), 3U);
    EXPECT_EQ(VantorStore::tailActions(1 << 20).front().detail, "");
}

TEST(MCPTools, SuggestQuitAppsWithoutAppsProposesTheCandidates) {
    VantorSnapshot snapshot = heavyApps();
    // Put in the reverse of the snapshot's order on purpose: the answer must keep the order of the
    // candidates.
    snapshot.assessment.quitCandidates = {snapshot.apps[2], snapshot.apps[0]};
    // A process of ours named like the application, on our data directory, stands for it running.
    std::optional<json> answer;
    {
        TestFolder folder;
        AppStandIn app(folder / "bin");
        // Up to 6000 rounds of 10 ms, about a minute. If the process is still not seen by then,
        // the check of the note below fails.
        for (int i = 0; i < 6000 && !VantorStore::appProcessRunning(); ++i) ::usleep(10000);
        // A null in place of the list counts as no list, just like a missing key.
        answer = parsed(MCPTools::suggestQuitApps(snapshot, json{{"apps", nullptr}}));
    }
    EXPECT_EQ(answer->at("apps"), (json{"Player", "Editor"}));
    EXPECT_EQ(answer->at("note"), "The owner sees it in the Tavrin Kelvane panel now.");
    ASSERT_EQ(VantorStore::pendingSuggestions().size(), 1U);
    // The second item is the Editor, and its main pid has been stored with it.
    EXPECT_EQ(VantorStore::pendingSuggestions().front().items.at(1).mainPid, 4242);
}

// The limit is at least 1, so 0 and -3 both give one entry. A limit of 1000 gives the three that
// exist, and so does the default.
TEST(MCPTools, ActionHistoryClampsItsLimit) {
    const Date now = Clock::now();
    // The number i serves as the pid and ends the name, and the times are a second apart, so the
    // newest entry is known to be pid 2 and "App/2".
    for (int i = 0; i < 3; ++i)
        VantorStore::log({now + std::chrono::seconds(i), "ai", "suggested", i, "App/" + std::to_string(i), "why"});
    const struct {
        json arguments;
        std::size_t count;
    } cases[] = {{json{{"limit", 0}}, 1}, {json{{"limit", -3}}, 1}, {json{{"limit", "2"}}, 2},
                 {json{{"limit", 1000}}, 3}, {json::object(), 3}};
    for (const auto& c : cases) EXPECT_EQ(parsed(call("action_history", c.arguments)).size(), c.count) << c.arguments.dump();

    const auto result = call("action_history", json{{"limit", 1}});
    // Searched in the raw text, because parsing would hide whether the slash was written as "\/".
    EXPECT_NE(result.text.find("\"App/2\""), std::string::npos) << result.text;
    const json newest = json::parse(result.text).at(0);
    EXPECT_EQ(newest.at("pid"), 2);
    EXPECT_EQ(newest.at("actor"), "ai");
    for (const char* key : {"time", "kind", "name", "detail"}) EXPECT_TRUE(newest.contains(key)) << key;
}

TEST(MCPTools, StatusAndProcessLists) {
    tavvantest::freshStatus(2);
    // The top processes are part of the answer unless the caller turns them off.
    const json full = parsed(call("system_status"));
    EXPECT_TRUE(full.contains("top_processes"));
    EXPECT_FALSE(parsed(call("system_status", json{{"include_processes", false}})).contains("top_processes"));

    // Here a limit of 0 or less means an empty list, unlike action_history, which gives at least
    // one entry.
    EXPECT_EQ(parsed(call("list_processes", json{{"limit", 0}})), json::array());
    EXPECT_EQ(parsed(call("list_processes", json{{"limit", -1}})), json::array());
    // Application groups only, whatever apps other tests have running meanwhile; an app
    // without an identifier (an AppImage without a desktop entry) has no "bundle_id".
    for (const json& app : parsed(call("list_processes", json{{"category", "apps"}, {"sort_by", "cpu"}})))
        EXPECT_TRUE(app.contains("main_pid") && app.contains("processes") && !app.contains("pid")) << app.dump();
    const json all = parsed(call("list_processes", json{{"limit", 500}, {"sort_by", "memory"}}));
    ASSERT_GT(all.size(), 1U);
    // The limit is given as a text here and is read like the number.
    const json tasks = parsed(call("list_processes", json{{"limit", "500"}, {"category", "system"}}));
    for (const json& entry : tasks) EXPECT_EQ(entry.at("category"), "system");
    // Category names are matched exactly: "SYSTEM" names none, so nothing is left out,
    // this test program (no system task) included, however many processes the machine runs.
    const json unfiltered = parsed(call("list_processes", json{{"limit", 1000000}, {"category", "SYSTEM"}}));
    EXPECT_TRUE(std::any_of(unfiltered.begin(), unfiltered.end(),
                            [](const json& entry) { return entry.at("pid") == ::getpid() && entry.at("category") != "system"; }))
        << unfiltered.dump();
}

// The status text is remembered between calls of one server: each answer is still the
// one composed of the files and arguments as they are now.
TEST(MCPTools, StatusAnswerFollowsTheFilesItIsComposedOf) {
    // One server for the whole test, as the remembered text lives in it; call() would start with
    // nothing remembered.
    MCPServer server;
    auto status = [&](const json& arguments = json::object()) { return server.callTool("system_status", arguments); };
    tavvantest::freshStatus(3);
    const std::string first = status().text;
    EXPECT_EQ(parsed(status()).at("recommended_parallel_jobs"), 3);
    EXPECT_EQ(status().text, first);
    // An answer for other arguments must not take the place of the plain one, which is asked for
    // again right after it.
    EXPECT_FALSE(parsed(status(json{{"include_processes", false}})).contains("top_processes"));
    EXPECT_EQ(status().text, first);
    EXPECT_EQ(call("system_status").text, first);  // another server's answer is the same

    OverloadGuard guard;
    // 4096 MB is shown as 4 GB. The guard file is written after the first answers, so the server
    // has to notice a file that was not there before.
    guard.ceilingMB = 4096;
    guard.save();
    const std::string guarded = status().text;
    EXPECT_NE(guarded.find("memory ceiling of 4 GB"), std::string::npos) << guarded;
    guard.ceilingMB = 8192;
    guard.save();
    EXPECT_NE(status().text.find("memory ceiling of 8 GB"), std::string::npos);
    // Asserted because remove() returns false when there was no file, and then the next check
    // would prove nothing. With the file gone, the answer must be the first one again, to the
    // letter.
    ASSERT_TRUE(std::filesystem::remove(OverloadGuard::url(VantorStore::directory())));
    EXPECT_EQ(status().text, first);

    // A document of the same size in its place at once.
    tavvantest::freshStatus(4);
    // Going from 3 to 4 jobs keeps the length of the document, so comparing sizes alone would
    // bring back the old answer.
    EXPECT_EQ(parsed(status()).at("recommended_parallel_jobs"), 4);
}

TEST(MCPTools, DiskReportListsVolumesAndCaches) {
    const auto result = call("disk_report");
    const json report = parsed(result);
    EXPECT_TRUE(report.at("volumes").is_array());
    EXPECT_TRUE(report.at("regenerable_caches").is_array());
    // Slashes in paths must be written plainly and not as "\/". This is checked on the raw text,
    // since both forms parse to the same string.
    EXPECT_EQ(result.text.find("\\/"), std::string::npos);
    // Values differ from machine to machine, so for volumes and caches alike just the presence of
    // the fields is checked.
    for (const json& volume : report.at("volumes"))
        for (const char* key : {"path", "name", "free_gb", "total_gb"}) EXPECT_TRUE(volume.contains(key)) << key;
    for (const json& cache : report.at("regenerable_caches"))
        for (const char* key : {"path", "size_gb", "how_to_clean"}) EXPECT_TRUE(cache.contains(key)) << key;
}

}  // namespace
