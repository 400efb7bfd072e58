// The simulator gate in-process, under a stand-in agent and a clock of the test's own:
// taking, renewing and giving back the session's simulator turn, the owner's limit, and
// how a wait without a turn ends. One run of the built hook shows the turn from outside.

#include "FakeAgent.hpp"
#include "HookFixture.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/HookInput.hpp"
#include "tavvan/SimulatorGate.hpp"
#include "tavvan/StatusFixture.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavvantest {
namespace {

// Calls SimulatorGate::answer inside the test program, on real queue, health and ledger files,
// with time, pauses, load and agent supplied through Pacing. A test stores tickets, makes a call
// and checks the answer line and the tickets labelled as simulator turns; no answer means the call
// passes without a word. A pause only moves the test's clock, so a minute of waiting costs no real
// time, and onSleep changes the queue in the middle of a wait. The last test runs the built hook
// as a process and looks at the same queue.
const std::string build = "mcp__Claude_Code_iOS_Simulator__build";
const std::string screenshot = "mcp__Claude_Code_iOS_Simulator__screenshot";
const std::string session = "mcp__Claude_Code_iOS_Simulator__session";

Hook::ToolInput toolInput(const std::string& action = {}, std::vector<std::string> targets = {}) {
    Hook::ToolInput input;
    input.action = action;
    input.targets = std::move(targets);
    return input;
}

// Without `agent` the job belongs to no session. `needs` is what makes it count towards the
// owner's limit; tests reset it to get a job that takes a slot of the machine but none of the
// simulator limit.
QueueTicket simulatorJob(const std::string& id, std::optional<std::int32_t> agent = std::nullopt) {
    QueueTicket ticket = queuetest::running(id, 0);
    ticket.created = ticket.seen = Clock::now();
    ticket.started = ticket.created;
    ticket.agent = agent;
    ticket.needs = std::vector<std::string>{"simulator"};
    return ticket;
}

// Differs from an ordinary simulator job only by its label, which is what turns() goes by.
QueueTicket turnOf(std::optional<std::int32_t> agent, const std::string& id) {
    QueueTicket ticket = simulatorJob(id, agent);
    ticket.label = std::string(JobQueue::simulatorTurnLabel);
    return ticket;
}

// Loads the queue anew on each call and keeps its order, so lists of ids can be compared directly.
std::vector<QueueTicket> turns() {
    std::vector<QueueTicket> found;
    for (const QueueTicket& ticket : JobQueue::load())
        if (ticket.label == JobQueue::simulatorTurnLabel) found.push_back(ticket);
    return found;
}

// The gate's clock, its pauses and its load, all in the test's hands.
class Gate : public ::testing::Test {
protected:
    void SetUp() override {
        queuetest::freshQueue();
        std::error_code ignored;
        // Health and ledger are files beside the queue. A "not responding" left by one test would
        // deny turns in the next, and old claims would shift the positions the ledger checks rely
        // on.
        std::filesystem::remove(JobQueue::directory() / "sim-health.json", ignored);
        std::filesystem::remove(JobQueue::directory() / "simulators.json", ignored);
        // The limit lives in the shared user defaults, not in the queue's folder, so it has to be
        // cleared separately, here and in TearDown().
        setSharedDefault(QueueGuardSettings::simulatorJobsKey, std::nullopt);
        pacing.turnWait = 6;
        pacing.step = 1;
        pacing.now = [this] { return Clock::fromSecondsSince1970(clock); };
        pacing.sleep = [this](double seconds) {
            // The clock moves before onSleep runs, so a change made there happens at the end of
            // the pause.
            clock += seconds;
            if (onSleep) onSleep();
        };
        pacing.agent = [this]() -> std::optional<std::int32_t> { return agent.agent(); };
        pacing.snapshot = [this] {
            // Measuring takes time as well: the cost is added to the clock for each snapshot and
            // so counts towards the length of the wait.
            clock += snapshotCost;
            VantorSnapshot snapshot;
            snapshot.metrics.timestamp = Clock::now();
            snapshot.assessment.recommendedParallelJobs = slots;
            snapshot.assessment.admissionSlots = slots;
            snapshot.assessment.reasons = reasons;
            return snapshot;
        };
    }
    void TearDown() override { setSharedDefault(QueueGuardSettings::simulatorJobsKey, std::nullopt); }

    std::optional<std::string> call(const std::string& tool, const Hook::ToolInput& input = toolInput()) {
        return SimulatorGate::answer(tool, input, pacing);
    }

    FakeAgent agent;
    // Starts at the real time because the tickets stored by the tests carry stamps of
    // Clock::now(); a clock starting at zero would put them decades in the future.
    double clock = std::floor(Clock::secondsSince1970(Clock::now()));
    double snapshotCost = 0;
    // Two slots leave room beside one running job. Tests that need the gate to wait set 1 and
    // store a running job "busy".
    int slots = 2;
    std::vector<std::string> reasons;
    std::function<void()> onSleep;
    SimulatorGate::Pacing pacing;
};

TEST_F(Gate, ABuildTakesATurnHandedToTheAgent) {
    EXPECT_EQ(call(build), std::nullopt);
    const std::vector<QueueTicket> taken = turns();
    ASSERT_EQ(taken.size(), 1u);
    const QueueTicket& turn = taken.front();
    EXPECT_EQ(turn.state, QueueTicket::State::running);
    // The turn is held by the agent's process, so it can outlive the short hook call that took it.
    EXPECT_EQ(turn.holder, agent.agent());
    EXPECT_EQ(turn.agent, agent.agent());
    EXPECT_TRUE(turn.needsSimulator());
    ASSERT_TRUE(turn.leaseUntil);
    EXPECT_NEAR(Clock::secondsSince1970(*turn.leaseUntil), clock + 900, 1);

    // A later call of the session renews the same turn.
    clock += 100;
    // The lease is counted anew from this call: 100 + 900 = 1000 seconds after the start, where an
    // unrenewed turn would still say 900.
    EXPECT_EQ(call(build), std::nullopt);
    ASSERT_EQ(turns().size(), 1u);
    EXPECT_NEAR(Clock::secondsSince1970(*turns().front().leaseUntil), clock + 900, 1);
    clock += 100;
    // A screenshot takes no turn of its own, as a later test shows, but it does extend one the
    // session already has.
    EXPECT_EQ(call(screenshot), std::nullopt);
    EXPECT_NEAR(Clock::secondsSince1970(*turns().front().leaseUntil), clock + 900, 1);
}

TEST_F(Gate, AnAttachRecordsItsDeviceAsBootedByTheAgent) {
    EXPECT_EQ(call(session, toolInput("attach", {"iPhone 15", "0F1E2D3C-0000-4000-8000-000000000001"})), std::nullopt);
    ASSERT_EQ(turns().size(), 1u);
    const std::optional<SimLedger> ledger = SimLedger::load();
    ASSERT_TRUE(ledger);
    ASSERT_GE(ledger->claims.size(), 2u);
    EXPECT_EQ(ledger->claims[0].key, "iPhone 15");
    EXPECT_EQ(ledger->claims[0].agent, agent.agent());
    // The claim of a call without a turn has `boots` false; an attach must not be recorded that
    // way.
    EXPECT_NE(ledger->claims[0].boots, false);
}

TEST_F(Gate, WorkFreeCallsWithoutAnyTurnLeaveTheQueueAlone) {
    // The queue holds a running job that is neither a turn nor in need of a simulator, so there is
    // a file to compare but no turn to renew.
    queuetest::storeTickets({queuetest::with(simulatorJob("other"), [](QueueTicket& t) { t.needs.reset(); })});
    struct stat before {};
    ASSERT_EQ(::stat(JobQueue::queueURL(JobQueue::directory()).c_str(), &before), 0);
    const std::optional<std::string> text = Files::read(JobQueue::queueURL(JobQueue::directory()));

    EXPECT_EQ(call(screenshot, toolInput({}, {"iPhone 15"})), std::nullopt);
    EXPECT_EQ(call(screenshot, toolInput("tap")), std::nullopt);

    struct stat after {};
    ASSERT_EQ(::stat(JobQueue::queueURL(JobQueue::directory()).c_str(), &after), 0);
    EXPECT_EQ(Files::read(JobQueue::queueURL(JobQueue::directory())), text);
    // Equal text alone would also pass if the queue were written again unchanged. A file written
    // in place gets a new modification time and a replaced one a new inode, so both must stay the
    // same.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino);
    const std::optional<SimLedger> ledger = SimLedger::load();
    ASSERT_TRUE(ledger);
    // One claim from two calls: the second names no target and adds nothing.
    ASSERT_EQ(ledger->claims.size(), 1u);
    EXPECT_EQ(ledger->claims[0].agent, std::nullopt);
    EXPECT_EQ(ledger->claims[0].boots, false) << "a device in use, not booted";
}

TEST_F(Gate, DetachFinishesTheSessionsTurnsOnly) {
    // One turn of this agent, one of no agent and one of pid 1: the detach may take only the
    // first.
    queuetest::storeTickets({turnOf(agent.agent(), "mine"), turnOf(std::nullopt, "nobody"), turnOf(1, "another")});
    EXPECT_EQ(call(session, toolInput("detach")), std::nullopt);
    std::vector<std::string> left;
    for (const QueueTicket& t : turns()) left.push_back(t.id);
    EXPECT_EQ(left, (std::vector<std::string>{"nobody", "another"}));

    // A session that has lost its agent finishes the turns of no agent.
    pacing.agent = [] { return std::optional<std::int32_t>(); };
    // "mine" is already gone. With no agent to go by, the turn without an agent is the one that
    // matches, and the turn of pid 1 stays.
    EXPECT_EQ(call(session, toolInput("detach")), std::nullopt);
    left.clear();
    for (const QueueTicket& t : turns()) left.push_back(t.id);
    EXPECT_EQ(left, (std::vector<std::string>{"another"}));
}

// The gate's answer line: the printed line without its line feed.
std::optional<std::string> refused(const std::string& reason) {
    const std::string text = refusalOutput(reason);
    return text.substr(0, text.size() - 1);
}
// A warning is advice and carries no permission decision, so unlike refused() it does not stop the
// call.
std::optional<std::string> warned(const std::string& context) {
    const std::string text = adviceOutput(context, "PreToolUse");
    return text.substr(0, text.size() - 1);
}

TEST_F(Gate, TheOwnersLimitRefusesInTheSingularAndPlural) {
    setSharedDefault(QueueGuardSettings::simulatorJobsKey, 1);
    queuetest::storeTickets({simulatorJob("one")});
    EXPECT_EQ(call(build), refused("Tavrin Kelvane (D105): the owner allows 1 simulator job at once and it runs now. "
                                   "Do other work and try again later, or run the work as `tavvan run --needs "
                                   "simulator -- <command>`, which waits for its turn."));

    setSharedDefault(QueueGuardSettings::simulatorJobsKey, 2);
    QueueTicket remote = queuetest::with(simulatorJob("remote"), [](QueueTicket& t) { t.runner = "other-mac"; });
    queuetest::storeTickets({simulatorJob("one"), remote});
    // Two simulator jobs are stored, but the one with a runner is left out: 1 of 2 is in use and
    // the build gets a turn.
    EXPECT_EQ(call(build), std::nullopt) << "a job on a paired machine does not count";
    EXPECT_EQ(turns().size(), 1u);

    // Storing replaces the whole queue, including the turn just taken. Now two jobs count here and
    // reach the limit of 2, with the remote one still left out.
    queuetest::storeTickets({simulatorJob("one"), simulatorJob("two"), remote});
    EXPECT_EQ(call(build), refused("Tavrin Kelvane (D105): the owner allows 2 simulator jobs at once and they run "
                                   "now. Do other work and try again later, or run the work as `tavvan run --needs "
                                   "simulator -- <command>`, which waits for its turn."));
    EXPECT_TRUE(turns().empty());
}

TEST_F(Gate, TheAgentsOwnSimulatorJobLetsTheCallThrough) {
    setSharedDefault(QueueGuardSettings::simulatorJobsKey, 1);
    queuetest::storeTickets({simulatorJob("mine", agent.agent())});
    // The limit of 1 is used up by the session's own job, which must not block the session itself.
    // No turn is added either, since that job already stands for the work.
    EXPECT_EQ(call(build), std::nullopt);
    EXPECT_TRUE(turns().empty());
}

TEST_F(Gate, AWaitForLoadAloneStartsTheTurnAnywayWithinTheHooksTimeOut) {
    // The real pace: 60 seconds of waiting, a step every 3, each snapshot as slow as a
    // half-second measurement.
    pacing.turnWait = 60;
    pacing.step = 3;
    snapshotCost = 0.5;
    // The one slot is taken by a job that needs no simulator, so load is the only thing to wait
    // for.
    slots = 1;
    queuetest::storeTickets({queuetest::with(simulatorJob("busy"), [](QueueTicket& t) { t.needs.reset(); })});
    const double start = clock;
    EXPECT_EQ(call(build), std::nullopt);
    EXPECT_GE(clock - start, 60);
    // Pauses and snapshots both count. With one snapshot per pause a step costs 3.5 seconds, and
    // the 18th ends at 63: past the 60 of waiting and well before 90.
    EXPECT_LT(clock - start, 90) << "the hook registration gives the hook 90 seconds";
    const std::vector<QueueTicket> taken = turns();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.front().state, QueueTicket::State::running);
    EXPECT_EQ(taken.front().holder, agent.agent());
}

TEST_F(Gate, TheLimitReachedWhileWaitingRefusesAfterTheWait) {
    setSharedDefault(QueueGuardSettings::simulatorJobsKey, 1);
    slots = 1;
    // "busy" needs no simulator, so the limit of 1 is still free when the call begins and the gate
    // waits for a slot instead of refusing straight away.
    queuetest::storeTickets({queuetest::with(simulatorJob("busy"), [](QueueTicket& t) { t.needs.reset(); })});
    onSleep = [] {
        JobQueue::change([](std::vector<QueueTicket>& tickets) {
            // Runs at every pause, so the job is added only if it is not there yet.
            if (std::none_of(tickets.begin(), tickets.end(), [](const QueueTicket& t) { return t.id == "sim"; }))
                tickets.push_back(simulatorJob("sim"));
        });
    };
    // Another text than the refusal given when the limit is full from the start: it names no
    // number and does not offer `tavvan run`.
    EXPECT_EQ(call(build), refused("Tavrin Kelvane (D105): the owner's limit of simulator jobs at once is reached. Do "
                                   "other work and try again later."));
    EXPECT_TRUE(turns().empty()) << "the waiting turn is finished";
}

TEST_F(Gate, AServiceThatDoesNotAnswerLetsTheCallGoAheadWithAWarning) {
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    health.since = Clock::now();
    health.checked = Clock::now();
    // The gate reads the service's state from the stored file, so it must be saved before the
    // call.
    health.save();
    EXPECT_EQ(call(build), warned("[Tavrin Kelvane] No simulator turn: the simulator service is not responding. Prefer "
                                  "light work until it passes."));
    EXPECT_TRUE(turns().empty());
}

TEST_F(Gate, AHardLimitLetsTheCallGoAheadWithAWarning) {
    slots = 1;
    // The same full slot as in the wait for load alone, but with this reason the turn is not
    // started after the wait: the call goes ahead without one and is told so.
    reasons = {"memory pressure critical (3% free)"};
    queuetest::storeTickets({queuetest::with(simulatorJob("busy"), [](QueueTicket& t) { t.needs.reset(); })});
    const std::optional<std::string> answer = call(build);
    ASSERT_TRUE(answer);
    // Only the fixed beginning is checked; the wording of the cause that follows is not pinned
    // here.
    EXPECT_NE(answer->find("No simulator turn: "), std::string::npos) << *answer;
    EXPECT_TRUE(turns().empty());
}

TEST_F(Gate, ATicketTheOwnerRemovedLetsTheCallThrough) {
    slots = 1;
    queuetest::storeTickets({queuetest::with(simulatorJob("busy"), [](QueueTicket& t) { t.needs.reset(); })});
    // Marks the waiting turn as cancelled during the pause. The gate then ends without an answer,
    // neither refusing the call nor starting a turn.
    onSleep = [] {
        JobQueue::change([](std::vector<QueueTicket>& tickets) {
            for (QueueTicket& t : tickets)
                if (t.label == JobQueue::simulatorTurnLabel) t.cancelled = true;
        });
    };
    EXPECT_EQ(call(build), std::nullopt);
    EXPECT_TRUE(turns().empty());
}

TEST(HookSimulatorGate, TheBuiltHookTakesTheTurnForItsAgent) {
    queuetest::freshQueue();
    freshStatus(2);
    HookStore store;
    std::map<std::string, std::string> env = store.env();
    // With the variable left in, the hook would put its ticket in the folder of HookStore, where
    // turns() does not look.
    env.erase("TAVVAN_STORE_DIR");  // the test program's own data directory
    const std::filesystem::path folder = store.dir().parent_path();
    const std::filesystem::path script = folder / "claude";
    // The script runs the hook as a child and not with exec, so the shell named "claude" stays
    // alive as its parent and its pid is the agent's.
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << (folder / "agent.pid").string() << "'\n\"$@\"\n";
    ::chmod(script.c_str(), 0755);
    const Ran ran = runTavvanFed({TAVVAN_BINARY, "hook"},
                                 Feed{R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":")" + build +
                                      R"(","tool_input":{}})"},
                                 env, script.string());
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
    // A missing pid file gives 0, which fails the comparisons below instead of making stoi throw.
    const int agentPid = std::stoi(Files::read(folder / "agent.pid").value_or("0"));
    const std::vector<QueueTicket> taken = turns();
    ASSERT_EQ(taken.size(), 1u);
    // The hook has ended by now; the turn must be in the name of the agent, not of the process
    // that wrote it.
    EXPECT_EQ(taken.front().holder, agentPid);
    EXPECT_EQ(taken.front().agent, agentPid);
    EXPECT_EQ(taken.front().state, QueueTicket::State::running);
    EXPECT_TRUE(taken.front().needsSimulator());
    ASSERT_TRUE(taken.front().leaseUntil && taken.front().started);
    // Measured from the ticket's own start, because the hook ran on the real clock and not on one
    // set by the test.
    EXPECT_NEAR(Clock::secondsBetween(*taken.front().started, *taken.front().leaseUntil), 900, 1);
}

}  // namespace
}  // namespace tavvantest
