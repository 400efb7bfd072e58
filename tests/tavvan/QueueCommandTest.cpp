// tavvan queue: the text lines and the JSON of the live queue, read from the data
// directory the tool is pointed at.

#include "ChildProcess.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/ToolStore.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace queueCommandTest {
using namespace tavvantest;

// A live ticket of this test process, created `age` seconds before `now`.
QueueTicket ticket(const std::string& id, const std::string& label, const std::string& folder, Date now, double age) {
    // The holder is the test's own pid, a process that is sure to be alive while the child tool
    // reads the queue. A ticket whose holder has ended is left out of the output, so an invented
    // pid here could empty the queue under test.
    QueueTicket t;
    t.id = id;
    t.holder = static_cast<std::int32_t>(::getpid());
    t.label = label;
    t.folder = folder;
    // The cast drops a fraction of a second from `age`. For a waiting ticket this time gives the
    // minutes shown, rounded down: 150 s ago prints as 2 min.
    t.created = now - std::chrono::seconds(static_cast<long long>(age));
    t.seen = now;
    return t;
}

// `createdAgo` and `startedAgo` differ on purpose: the running time is counted from the start.
// With 400 and 330 the tool must print 5 min, where counting from creation would give 6.
QueueTicket runningTicket(const std::string& id, Date now, double createdAgo, double startedAgo) {
    QueueTicket t = ticket(id, "build", "/work/app", now, createdAgo);
    t.state = QueueTicket::State::running;
    t.started = now - std::chrono::seconds(static_cast<long long>(startedAgo));
    return t;
}

// `since` feeds the clock time in the outage line, while `checkedAgo` sets how old the last check
// is. The tests use 10 s for an outage that still counts and 700 s for one that no longer does.
SimHealth serviceDown(Date now, double checkedAgo) {
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    health.since = now - std::chrono::seconds(200);
    health.checked = now - std::chrono::seconds(static_cast<long long>(checkedAgo));
    health.misses = 2;
    return health;
}

// Two simulators agents booted outside any job, one a job uses and one of the owner's.
void writeLedger(const ToolStore& store, Date now) {
    SimLedger::change(store.dir(), [&](SimLedger& ledger) {
        // U1 and U2 are the two expected in the output; U3 differs from them in the flag after the
        // dates, U4 in the flag after the name, and both must stay out. The tool prints iPad Air
        // before iPhone 15, so the order does not follow the keys.
        ledger.devices["U1"] = SimLedger::Device("U1", "iPhone 15", true, 4242, now, now, false, 0);
        ledger.devices["U2"] = SimLedger::Device("U2", "iPad Air", true, std::nullopt, now, now, false, 0);
        ledger.devices["U3"] = SimLedger::Device("U3", "iPhone SE", true, 4242, now, now, true, 0);
        ledger.devices["U4"] = SimLedger::Device("U4", "Owner's iPhone", false, std::nullopt, now, now, false, 0);
        // The age of the whole ledger is judged by this time, so a test makes the ledger stale by
        // passing an older `now`.
        ledger.updated = now;
    });
}

// A job running for 5½ min, silent for 12½ and limited to 2 h; behind it a simulator
// job that waits for the CPU and a job that may go to another machine.
std::vector<QueueTicket> busyQueue(Date now) {
    QueueTicket running = runningTicket("R", now, 400, 330);
    // Minutes are cut, not rounded: 750 s is 12.5 min and shows as 12. The limit of 7200 s shows
    // as 2 h in the text and as 120 in the JSON's `limit_minutes`.
    running.silentSeconds = 750;
    running.limitSeconds = 7200;
    // The trailing slash is deliberate: the project must still come out as "sim", not as an empty
    // name.
    QueueTicket simulator = ticket("W1", "test", "/work/sim/", now, 150);
    simulator.needs = std::vector<std::string>{"simulator"};
    // The stored reason is the CPU, yet during a service outage the text shows the wait for
    // simulators instead. Without an outage it reads "the CPU is full".
    simulator.waitReason = "cpu";
    // An empty folder gives an empty project. The text keeps the column, which is why the expected
    // line has four spaces before "lint".
    QueueTicket remote = ticket("W2", "lint", "", now, 90);
    remote.remoteOK = true;
    remote.waitReason = "running";
    remote.waitCount = 1;
    // Written out of order: the tool shows them in queue order.
    return {remote, simulator, running};
}

TEST(QueueCommand, EmptyQueueNamesTheSimulatorsOutsideItButTheJsonStaysEmpty) {
    ToolStore store;
    Ran empty = store.run({"queue"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "Queue is empty.\n");

    writeLedger(store, Clock::now());
    Ran text = store.run({"queue"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "Queue is empty.\nSimulators outside the queue: iPad Air, iPhone 15\n");

    // The ledger is still in place here, so this shows that the JSON carries tickets alone and
    // remains a plain array.
    Ran json = store.run({"queue", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "[]\n");
    EXPECT_EQ(json.err, "");
}

TEST(QueueCommand, ALedgerNotUpdatedForAMinuteIsNotShown) {
    ToolStore store;
    writeLedger(store, Clock::now() - std::chrono::seconds(120));
    EXPECT_EQ(store.run({"queue"}).out, "Queue is empty.\n");
}

TEST(QueueCommand, TextShowsSilenceLimitRemoteOfferAndTheSimulatorWait) {
    ToolStore store;
    const Date now = wholeNow();
    store.writeQueue(busyQueue(now));
    const SimHealth health = serviceDown(now, 10);
    health.save(store.dir());

    Ran ran = store.run({"queue"});
    EXPECT_EQ(ran.status, 0);
    // The clock time depends on the run and the time zone, so it is built from the same `since`
    // that was saved. "2 waiting" on the running line counts W1 and W2.
    EXPECT_EQ(ran.out, "The simulator service is not responding since " + tavvan::localTime(*health.since, "%H:%M") +
                           ": simulator jobs wait.\n"
                           "running  5 min · silent 12 min · 2 waiting · limit 2 h  app  build\n"
                           "waiting  2 min · waits for simulators  sim  test\n"
                           "waiting  1 min · may go to another Mac · 1 job running    lint\n");
}

TEST(QueueCommand, AServiceMarkedDownLongAgoNoLongerHoldsSimulatorJobs) {
    ToolStore store;
    const Date now = wholeNow();
    store.writeQueue(busyQueue(now));
    SimHealth health = serviceDown(now, 700);
    // With no `since` and a last check 700 s old, the outage line disappears and W1 falls back to
    // its stored reason.
    health.since.reset();
    health.save(store.dir());

    Ran ran = store.run({"queue"});
    EXPECT_EQ(ran.out, "running  5 min · silent 12 min · 2 waiting · limit 2 h  app  build\n"
                       "waiting  2 min · the CPU is full  sim  test\n"
                       "waiting  1 min · may go to another Mac · 1 job running    lint\n");
    Ran json = store.run({"queue", "--json"});
    // The key must be missing altogether, not present with an empty value.
    EXPECT_EQ(json.out.find("waiting_for"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("waiting_why":"the CPU is full")"), std::string::npos) << json.out;
}

TEST(QueueCommand, JsonHasOneObjectPerTicketInQueueOrderOnOneLine) {
    ToolStore store;
    const Date now = wholeNow();
    store.writeQueue(busyQueue(now));
    serviceDown(now, 10).save(store.dir());
    writeLedger(store, now);

    Ran ran = store.run({"queue", "--json"});
    EXPECT_EQ(ran.status, 0);
    // A running job's `since` is its start, 330 s ago, not its creation 400 s ago; the waiting
    // jobs below use their creation time.
    const std::string started = seconds(now - std::chrono::seconds(330));
    // The whole text is compared, so key order counts: keys are alphabetical, and ones that do not
    // apply, such as `remote_ok` on W1, are left out. W1 carries both the outage in `waiting_for`
    // and its stored reason in `waiting_why`.
    EXPECT_EQ(ran.out,
              R"([{"id":"R","label":"build","limit_minutes":120,"project":"app","silent_minutes":12,"since":)" + started +
                  R"(,"state":"running"},)"
                  R"({"id":"W1","label":"test","needs_simulator":true,"project":"sim","since":)" +
                  seconds(now - std::chrono::seconds(150)) +
                  R"(,"state":"waiting","waiting_for":"simulators","waiting_why":"the CPU is full"},)"
                  R"({"id":"W2","label":"lint","project":"","remote_ok":true,"since":)" +
                  seconds(now - std::chrono::seconds(90)) +
                  R"(,"state":"waiting","waiting_why":"1 job running"}])"
                  "\n");
}

TEST(QueueCommand, RunnersGuestsAndPausesOfJobsOnOtherMachines) {
    ToolStore store;
    const Date now = wholeNow();
    QueueTicket guest = runningTicket("G", now, 700, 630);
    guest.guest = "MacBook Air";
    guest.remotePaused = "owner";
    QueueTicket lost = runningTicket("L", now, 100, 30);
    lost.runner = "B0A1";
    lost.runnerName = "Studio";
    lost.remoteState = RemoteState::lost;
    lost.remotePaused = "memory is short";
    lost.silentSeconds = 60;
    // No runner name is set, so the runner's id "C9" takes its place in both the text and the
    // JSON.
    QueueTicket unnamed = runningTicket("U", now, 50, 20);
    unnamed.runner = "C9";
    unnamed.remoteState = RemoteState::running;
    // Stored youngest first; the output must run G, L, U, the oldest creation first.
    store.writeQueue({unnamed, lost, guest});
    writeLedger(store, now);

    Ran text = store.run({"queue"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "running  10 min · from MacBook Air · paused (owner)  app  build\n"
                        "running  0 min · silent 1 min @Studio · no link · paused (memory is short)  app  build\n"
                        "running  0 min @C9  app  build\n"
                        "Simulators outside the queue: iPad Air, iPhone 15\n");

    Ran json = store.run({"queue", "--json"});
    // One unbroken run of keys is searched for, so a new key that sorts between these would break
    // the match even if the values stay right.
    EXPECT_NE(json.out.find(R"("guest":"MacBook Air","id":"G","label":"build","project":"app","remote_paused":"owner")"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find(R"("remote_paused":"memory is short","remote_state":"lost","runner":"Studio")"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find(R"("remote_state":"running","runner":"C9")"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("Simulators"), std::string::npos);
}

TEST(QueueCommand, ControlCharactersOfLabelsFoldersAndNamesAreWrittenOutButTheJsonKeepsThem) {
    ToolStore store;
    const Date now = wholeNow();
    // A label that would retitle and clear the owner's terminal and forge a line, a
    // folder with a C1 control and a guest name with a bell.
    const std::string label = "x\x1B]0;PWNED\a\x1B[2J\nFAKE";
    QueueTicket hostile = runningTicket("H", now, 100, 60);
    hostile.label = label;
    // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the
    // "2" would become part of `\x9B`.
    hostile.folder = "/work/\xC2\x9B" "2Jproj";
    hostile.guest = "Air\a";
    store.writeQueue({hostile});
    SimLedger::change(store.dir(), [&](SimLedger& ledger) {
        ledger.devices["U1"] = SimLedger::Device("U1", "iPhone\x1B[31m", true, 4242, now, now, false, 0);
        ledger.updated = now;
    });

    Ran text = store.run({"queue"});
    // The ticket must stay on one line, with its line feed shown as `\n`, escape as `\e` and the
    // bell as `\x07`. The C1 control is written out as its two UTF-8 bytes. Simulator names get
    // the same treatment.
    EXPECT_EQ(text.out, "running  1 min · from Air\\x07  \\xc2\\x9b2Jproj  x\\e]0;PWNED\\x07\\e[2J\\nFAKE\n"
                        "Simulators outside the queue: iPhone\\e[31m\n");

    Ran json = store.run({"queue", "--json"});
    // JSON string escapes already make the controls harmless to a terminal, so the label can be
    // read back unchanged.
    EXPECT_NE(json.out.find(R"("label":"x\u001b]0;PWNED\u0007\u001b[2J\nFAKE")"), std::string::npos) << json.out;
}

TEST(QueueCommand, ATicketWhoseHolderHasEndedIsNotShown) {
    ToolStore store;
    const Date now = wholeNow();
    QueueTicket gone = runningTicket("gone", now, 100, 60);
    // Replaces the live pid set by the helper; the rest of the ticket is an ordinary running job,
    // so the holder alone decides that it is hidden.
    gone.holder = static_cast<std::int32_t>(reapedPid());
    store.writeQueue({gone});
    EXPECT_EQ(store.run({"queue"}).out, "Queue is empty.\n");
    EXPECT_EQ(store.run({"queue", "--json"}).out, "[]\n");
}

TEST(QueueCommand, AnUnreadableQueueFileReadsAsAnEmptyQueue) {
    ToolStore store;
    // An assertion that stops the test: if the broken file were not written, the empty queue below
    // would prove nothing.
    ASSERT_TRUE(Files::writeAtomically(JobQueue::queueURL(store.dir()), "{not json"));
    Ran ran = store.run({"queue"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "Queue is empty.\n");
}

}  // namespace

}  // namespace queueCommandTest
