// tavvan simulators: the stored belief about the simulator service, a probe on demand
// and the owner's restart. This machine has no xcrun, so probes fail as a missing
// program does unless a stand-in xcrun is put on PATH.

#include "VantorCore/Simulators/SimHealth.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/SimulatorRestart.hpp"
#include "tavvan/ToolStore.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace simulatorsCommandTest {
using namespace tavvantest;

// Expected times go through the tool's own formatter, to the minute, so they follow the same time
// zone rules as the printed text.
std::string clock(Date date) { return tavvan::localTime(date, "%H:%M"); }

SimHealth record(SimHealth::State state, Date checked) {
    SimHealth health;
    health.state = state;
    health.checked = checked;
    return health;
}

// A missing record fails the test here, but a default one is returned so that the caller's later
// comparisons still run instead of reading an empty optional.
SimHealth stored(const ToolStore& store) {
    std::optional<SimHealth> health = SimHealth::load(store.dir());
    EXPECT_TRUE(health.has_value());
    return health.value_or(SimHealth{});
}

// Without a record the JSON form still gives the state as ok; the absent "checked" key is what
// tells this from a real answer. Asking must not create the record either, hence the last check.
TEST(SimulatorsCommand, NeverCheckedSaysSoAndNothingElse) {
    ToolStore store;
    Ran text = store.run({"simulators"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              "Not checked yet (a silent simulator job is checked after 3 min; `tavvan simulators check` checks now).\n");
    Ran json = store.run({"simulators", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "{\"state\":\"ok\"}\n");
    EXPECT_FALSE(store.holds("sim-health.json"));
}

TEST(SimulatorsCommand, OneLinePerStoredState) {
    const Date checked = wholeNow() - std::chrono::seconds(40);
    // Five minutes before the check, so the two printed clocks always differ: checked at 12:07
    // shows since 12:02, and a line that swapped them would fail.
    const Date since = checked - std::chrono::seconds(300);
    const std::string at = " (checked " + clock(checked) + ")";
    struct Case {
        SimHealth health;
        std::string line;
    };
    // One miss leaves the state at ok and changes just the wording; jobs are not yet said to wait.
    SimHealth missed = record(SimHealth::State::ok, checked);
    missed.misses = 1;
    SimHealth down = record(SimHealth::State::notResponding, checked);
    down.since = since;
    SimHealth failing = record(SimHealth::State::unavailable, checked);
    failing.detail = "xcrun: error: unable to find utility \"simctl\"";
    // The two cases built without `since` or `detail` pin the "?" printed in place of a missing
    // value.
    const std::vector<Case> cases{
        {record(SimHealth::State::ok, checked), "The simulator service answers" + at + "."},
        {missed, "The simulator service did not answer the last check (" + clock(checked) +
                     ", 15 s); one more miss marks it not responding."},
        {down, "The simulator service is not responding since " + clock(since) + at + "; simulator jobs wait."},
        {record(SimHealth::State::notResponding, checked),
         "The simulator service is not responding since ?" + at + "; simulator jobs wait."},
        {failing, "simctl is unavailable: xcrun: error: unable to find utility \"simctl\"" + at + "."},
        {record(SimHealth::State::unavailable, checked), "simctl is unavailable: ?" + at + "."},
    };
    for (const Case& c : cases) {
        // A new store for each case, so the line printed can come from no record but the one saved
        // next.
        ToolStore store;
        c.health.save(store.dir());
        Ran ran = store.run({"simulators"});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, c.line + "\n");
    }
}

// Two devices are stored, but the iPad, with its flag false and a count of 0, must appear in
// neither output. The detail "no answer in 15 s" shows in the JSON alone; the text leaves it out
// for this state.
TEST(SimulatorsCommand, DevicesThatDoNotRespondAreListedInTextAndJson) {
    ToolStore store;
    const Date checked = wholeNow();
    SimHealth health = record(SimHealth::State::notResponding, checked);
    health.since = checked - std::chrono::seconds(120);
    health.detail = "no answer in 15 s";
    health.devices["A1B2C3D4-0000-0000-0000-000000000001"] = SimHealth::Device{"iPhone 15", 2, true, checked, checked, {}, {}};
    health.devices["A1B2C3D4-0000-0000-0000-000000000002"] = SimHealth::Device{"iPad Air", 0, false, {}, checked, {}, {}};
    health.save(store.dir());

    Ran text = store.run({"simulators"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "The simulator service is not responding since " + clock(*health.since) + " (checked " +
                            clock(checked) + "); simulator jobs wait.\n"
                            "Simulator «iPhone 15» (A1B2C3D4-0000-0000-0000-000000000001) does not respond.\n");

    Ran json = store.run({"simulators", "--json"});
    EXPECT_EQ(json.status, 0);
    // Compared as one exact string, which fixes the alphabetical key order and the compact form
    // along with the values.
    EXPECT_EQ(json.out, "{\"checked\":" + seconds(checked) +
                            ",\"detail\":\"no answer in 15 s\",\"devices_not_responding\":[{\"name\":\"iPhone 15\","
                            "\"udid\":\"A1B2C3D4-0000-0000-0000-000000000001\"}],\"since\":" +
                            seconds(*health.since) + ",\"state\":\"notResponding\"}\n");
}

// A probe that finds simctl unavailable has still done its work, so the command ends with 0 and
// the finding is in the output and the record.
TEST(SimulatorsCommand, CheckWithoutXcrunFindsSimctlUnavailableAndStoresIt) {
    ToolStore store;
    Ran text = store.run({"simulators", "check"});
    EXPECT_EQ(text.status, 0);
    // The moment of the probe is chosen inside the tool, so the expected text takes it from the
    // record the tool has just written.
    const SimHealth health = stored(store);
    EXPECT_EQ(health.state, SimHealth::State::unavailable);
    EXPECT_EQ(text.out, "simctl is unavailable: cannot start xcrun (checked " + clock(health.checked) + ").\n");

    Ran json = store.run({"simulators", "check", "--json"});
    EXPECT_EQ(json.status, 0);
    // Loaded again because the second check stores a new time, which may be a later second than
    // the first one's.
    const SimHealth again = stored(store);
    EXPECT_EQ(json.out, "{\"checked\":" + seconds(again.checked) + ",\"detail\":\"cannot start xcrun\",\"since\":" +
                            seconds(*again.since) + ",\"state\":\"unavailable\"}\n");
}

// In `simulators --json check` the word check comes after an option and is not taken as the form,
// so the hour-old record is printed as it stands. In `simulators check --json` it comes first and
// a probe runs.
TEST(SimulatorsCommand, OnlyAFormWordRightAfterTheCommandProbes) {
    ToolStore store;
    // This xcrun appends its arguments to `calls` and prints an empty device list. The file is
    // therefore absent until a probe runs, and its content shows how simctl was asked.
    store.script("xcrun", "echo \"$*\" >> '" + (store.bin() / "calls").string() + "'\necho '{\"devices\":{}}'");
    const Date checked = wholeNow() - std::chrono::seconds(3600);
    SimHealth failing = record(SimHealth::State::unavailable, checked);
    failing.detail = "old";
    failing.save(store.dir());

    Ran stale = store.run({"simulators", "--json", "check"});
    EXPECT_EQ(stale.status, 0);
    EXPECT_EQ(stale.out, "{\"checked\":" + seconds(checked) + ",\"detail\":\"old\",\"state\":\"unavailable\"}\n");
    EXPECT_FALSE(std::filesystem::exists(store.bin() / "calls"));

    Ran probed = store.run({"simulators", "check", "--json"});
    EXPECT_EQ(probed.status, 0);
    const SimHealth health = stored(store);
    EXPECT_EQ(health.state, SimHealth::State::ok);
    // The old state and its detail "old" are gone: an answer replaces the failure instead of being
    // merged with it.
    EXPECT_EQ(probed.out, "{\"checked\":" + seconds(health.checked) + ",\"state\":\"ok\"}\n");
    // Equality with a single line also proves that one probe makes exactly one xcrun call.
    EXPECT_EQ(Files::read(store.bin() / "calls").value_or(""), "simctl list -j devices booted\n");

    Ran text = store.run({"simulators", "check"});
    EXPECT_EQ(text.out, "The simulator service answers (checked " + clock(stored(store).checked) + ").\n");
}

// The refusal has to come before any work: the data directory stays empty and the xcrun script,
// which would leave a `calls` file, is never started.
TEST(SimulatorsCommand, RestartUnderAnAgentIsRefusedAndTouchesNothing) {
    ToolStore store;
    store.script("xcrun", "echo \"$*\" >> '" + (store.bin() / "calls").string() + "'\necho '{\"devices\":{}}'");
    Ran ran = store.runUnderAgent({"simulators", "restart"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out,
              "Refused: the simulator service is shared by every session, Xcode and the owner; only the owner "
              "restarts it (Tavrin Kelvane → Очередь ИИ, or this command from the owner's own Terminal). Simulator jobs "
              "wait in the queue until it answers again.\n");
    EXPECT_TRUE(std::filesystem::is_empty(store.dir()));
    EXPECT_FALSE(std::filesystem::exists(store.bin() / "calls"));
}

// The restart is announced before simctl is tried, so both lines appear. The status is 0 even
// though simctl cannot start; 69 is kept for a service that still does not answer.
TEST(SimulatorsCommand, RestartWithoutXcrunReportsSimctlAndEndsAtOnce) {
    ToolStore store;
    Ran ran = store.run({"simulators", "restart"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "Restarting com.apple.CoreSimulator.CoreSimulatorService…\nsimctl: cannot start xcrun\n");
}

// The restart in this process, with the service and its checks replaced.
struct Restarted {
    int status;
    std::string out;
};

// `after` is what the forced check reports once the restart is over, so a test picks the outcome.
// No service process is found and the xcrun command is empty, which keeps the real service out of
// it. An `agent` pid makes the call come from an agent; without one it is the owner's.
Restarted restartWith(const SimHealth& after, std::optional<std::int32_t> agent = std::nullopt) {
    SimService::RestartSettings settings;
    settings.findService = [] { return std::nullopt; };
    settings.resetHealth = [] {};
    settings.forcedCheck = [after] { return after; };
    settings.xcrun.clear();
    testing::internal::CaptureStdout();
    const int status = tavvan::restartSimulatorService(agent, settings);
    std::fflush(stdout);
    return {status, testing::internal::GetCapturedStdout()};
}

// The state after the restart decides the status: notResponding gives 69, while ok and unavailable
// give 0. An unavailable state without detail prints the word "unavailable" in its place.
TEST(SimulatorsCommand, RestartEndsWith69WhileTheServiceStillDoesNotAnswer) {
    const std::string restarting = "Restarting com.apple.CoreSimulator.CoreSimulatorService…\n";
    Restarted down = restartWith(record(SimHealth::State::notResponding, Clock::now()));
    EXPECT_EQ(down.status, 69);
    EXPECT_EQ(down.out, restarting +
                            "The service still does not answer. A likely cause is simdiskimaged (it runs as root); "
                            "restarting the Mac is the reliable fix.\n");

    Restarted answers = restartWith(record(SimHealth::State::ok, Clock::now()));
    EXPECT_EQ(answers.status, 0);
    EXPECT_EQ(answers.out, restarting + "The simulator service answers again.\n");

    Restarted noDetail = restartWith(record(SimHealth::State::unavailable, Clock::now()));
    EXPECT_EQ(noDetail.status, 0);
    EXPECT_EQ(noDetail.out, restarting + "simctl: unavailable\n");

    // The check would report ok here, yet the agent pid 4242 alone is enough for the refusal and
    // status 1.
    Restarted refused = restartWith(record(SimHealth::State::ok, Clock::now()), 4242);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out.rfind("Refused: the simulator service is shared", 0), 0u) << refused.out;
}

// restartWith runs inside the test program, so the ticket goes into this process's own queue
// directory and not into a ToolStore.
TEST(SimulatorsCommand, RestartNamesTheSimulatorJobsRunningNow) {
    const std::filesystem::path queueFile = JobQueue::queueURL(JobQueue::directory());
    QueueTicket job;
    job.id = "S";
    // The holder is this test process, which is certain to be alive while the restart reads the
    // queue.
    job.holder = static_cast<std::int32_t>(::getpid());
    job.label = "ui tests";
    // The last part of the folder goes before the label, so the line reads "shop: ui tests".
    job.folder = "/work/shop";
    job.state = QueueTicket::State::running;
    job.created = job.seen = Clock::now();
    job.started = Clock::now();
    job.needs = std::vector<std::string>{"simulator"};
    std::filesystem::create_directories(JobQueue::directory());
    ASSERT_TRUE(Files::writeAtomically(queueFile, *Json::toJson(std::vector<QueueTicket>{job}, Json::Form::queue)));

    Restarted ran = restartWith(record(SimHealth::State::ok, Clock::now()));
    // Removed before the checks, so the ticket does not stay in the shared queue for later tests,
    // whatever the results are.
    Files::remove(queueFile);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out.rfind("Using simulators now: shop: ui tests\nRestarting ", 0), 0u) << ran.out;
}

}  // namespace

}  // namespace simulatorsCommandTest
