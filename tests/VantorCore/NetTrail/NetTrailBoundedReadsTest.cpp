/*
 * Checks that a read which hangs costs its caller no more than a deadline, and that eight hanging
 * calls stop further ones from starting. A Gate plays the hanging reader: its calls block until
 * release(), and a counter tells how many have begun. The tests with a Gate get their calls stuck,
 * look at stuck(), open the gate, wait in drained() and then ask again to see that reads work once
 * more. The last test puts such a bounded reader inside NetTrailAttribution, where a stuck command
 * line must give no session at first and the right one later.
 */
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailBoundedReads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace netTrailBoundedReadsTest {

namespace {

using Steady = std::chrono::steady_clock;

// A reader that hangs, as a read of a process stuck in the kernel does, until the test
// lets it go; then it answers "args of PID".
struct Gate {
    // Guards open. The call counter is atomic instead, so a test can read it while readers are
    // blocked.
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    // Raised before the wait, so it counts reads that have started, whether or not they have come
    // back.
    std::atomic<int> calls{0};

    // The returned function keeps a pointer to this gate, so the gate must outlive every read
    // started through it. That is why the tests release it and wait for drained() before they end.
    NetTrailBoundedReads::Reader reader() {
        return [this](std::int32_t pid) -> std::optional<std::string> {
            calls += 1;
            std::unique_lock held(lock);
            // The condition is tested before sleeping and after each wake-up, so a read that
            // starts after release() passes straight through.
            opened.wait(held, [&] { return open; });
            return "args of " + std::to_string(pid);
        };
    }
    // One way: nothing sets open back to false, so later reads through the same gate answer at
    // once.
    void release() {
        std::lock_guard guard(lock);
        open = true;
        opened.notify_all();
    }
};

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// Waits (at most a generous while) until `holds`.
bool eventually(const std::function<bool()>& holds) {
    // Polls every 5 ms for up to 30 s. A condition that does not come true in that time gives
    // false, so the test fails instead of hanging.
    for (Steady::time_point start = Steady::now(); secondsSince(start) < 30;) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits until the reads stuck before have all come back.
bool drained(const NetTrailBoundedReads& reads) {
    // Opening the gate only lets the blocked threads go on; they finish in their own time, so the
    // count has to be waited for.
    return eventually([&] { return reads.stuck() == 0; });
}

constexpr double deadline = NetTrailBoundedReads::standardDeadline;

TEST(NetTrailBoundedReads, QuickReadsAnswerAsTheirReader) {
    NetTrailBoundedReads reads;
    // The pid picks the outcome: 1 gives text, 2 gives none, and 3 throws.
    auto read = reads.bound([](std::int32_t pid) -> std::optional<std::string> {
        if (pid == 3) throw std::runtime_error("no memory");
        if (pid == 2) return std::nullopt;
        return "node cli.js";
    });
    EXPECT_EQ(read(1), "node cli.js");
    EXPECT_EQ(read(2), std::nullopt);
    // An exception in the reader reaches the caller as none, just like a reader that found
    // nothing.
    EXPECT_EQ(read(3), std::nullopt);
    EXPECT_EQ(reads.stuck(), 0u);
}

TEST(NetTrailBoundedReads, AStuckReadAnswersNoneAtItsDeadlineAndItsLateAnswerIsDropped) {
    Gate gate;
    NetTrailBoundedReads reads;
    auto read = reads.bound(gate.reader());
    Steady::time_point start = Steady::now();
    EXPECT_EQ(read(5), std::nullopt);
    double waited = secondsSince(start);
    // The lower bound shows that the caller really waited out the deadline; the 20 s above it
    // leave room for a busy machine.
    EXPECT_GE(waited, deadline);
    EXPECT_LT(waited, deadline + 20);
    EXPECT_EQ(reads.stuck(), 1u);

    gate.release();
    ASSERT_TRUE(drained(reads));
    // Pid 6 differs from the stuck pid 5, so a leftover "args of 5" handed to this call would show
    // up as a wrong text.
    EXPECT_EQ(read(6), "args of 6");  // never the answer that came too late
}

TEST(NetTrailBoundedReads, WhileEightReadsAreStuckNoFurtherReadStarts) {
    Gate gate;
    NetTrailBoundedReads reads;
    // Both readers share the one count, as the command line and folder readers do.
    auto arguments = reads.bound(gate.reader());
    auto folder = reads.bound(gate.reader());
    std::vector<std::thread> askers;
    // Each ask blocks its caller until the deadline, so the eight run on threads of their own and
    // wait side by side. Even pids go to arguments and odd ones to folder, four each, so the count
    // reaches 8 only if both readers add to it.
    for (std::int32_t pid = 10; pid < 18; ++pid)
        askers.emplace_back([&, pid] { EXPECT_EQ((pid % 2 ? folder : arguments)(pid), std::nullopt); });
    for (std::thread& t : askers) t.join();
    EXPECT_EQ(reads.stuck(), 8u);
    // Polled, since a reader's thread may reach the gate a little after its caller has given up.
    ASSERT_TRUE(eventually([&] { return gate.calls == 8; }));  // every one of them is hanging

    EXPECT_EQ(arguments(20), std::nullopt);
    EXPECT_EQ(folder(21), std::nullopt);
    EXPECT_EQ(gate.calls, 8);  // answered at once, without a read

    gate.release();
    ASSERT_TRUE(drained(reads));
    EXPECT_EQ(folder(22), "args of 22");
    // Eight stuck reads plus the one for pid 22. The refused asks for 20 and 21 were not kept for
    // later, or the count would be higher.
    EXPECT_EQ(gate.calls, 9);
}

TEST(NetTrailBoundedReads, CallsOfAnyAnswerTypeShareTheOneStuckCount) {
    Gate gate;
    NetTrailBoundedReads calls;
    using KeyAnswer = std::pair<int, std::optional<std::string>>;
    // A keychain read that answers at once, one that answers nothing, one that hangs.
    EXPECT_EQ(calls.withDeadline<KeyAnswer>(5, [] { return KeyAnswer{0, "key"}; }), (KeyAnswer{0, "key"}));
    EXPECT_EQ(calls.withDeadline<bool>(5, [] { return std::optional<bool>(); }), std::nullopt);
    // An answer of false is still an answer: the result holds false, which is not equal to the
    // none of the line before.
    EXPECT_EQ(calls.withDeadline<bool>(5, [] { return std::optional<bool>(false); }), false);
    // Taken once and copied into each call below, so that a call still hanging after its loop turn
    // has its own copy.
    auto hanging = gate.reader();
    // These calls run one after another, so a short deadline of 0.05 s keeps the wait near 0.4 s
    // in all.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(calls.withDeadline<bool>(0.05, [hanging] { return std::optional<bool>(hanging(1).has_value()); }),
                  std::nullopt);
    EXPECT_EQ(calls.stuck(), 8u);
    // The command line reads of the same object are refused now too.
    EXPECT_EQ(calls.bound([](std::int32_t) -> std::optional<std::string> { return "x"; })(1), std::nullopt);
    gate.release();
    ASSERT_TRUE(drained(calls));
    EXPECT_EQ(calls.withDeadline<bool>(5, [] { return std::optional<bool>(true); }), true);
    // Two calls give the same object, so callers that go through process() share one stuck count.
    EXPECT_EQ(&NetTrailBoundedReads::process(), &NetTrailBoundedReads::process());
}

TEST(NetTrailBoundedReads, AStuckCommandLineDoesNotHoldTheAttributionAndIsAskedAgain) {
    Gate gate;
    NetTrailBoundedReads reads;
    // A small process tree: curl (31) is a child of node (30), whose parent is 1. Neither name is
    // the agent name "claude", so the agent can be recognised only by the command line.
    std::map<std::int32_t, ProcessReading> table;
    table[30] = ProcessReading{};
    table[30].pid = 30;
    table[30].ppid = 1;
    table[30].name = "node";
    table[31] = table[30];
    table[31].pid = 31;
    table[31].ppid = 30;
    table[31].name = "curl";
    NetTrailAttribution attribution(
        {"claude"}, {"claude-code"},
        {
            [&](std::int32_t pid) -> std::optional<ProcessReading> { return table.at(pid); },
            reads.bound([&](std::int32_t pid) -> std::optional<std::string> {
                // Blocks like any gated read. Once the gate is open, its text is replaced by a
                // command line that contains "claude-code".
                std::optional<std::string> answer = gate.reader()(pid);
                return answer ? std::optional<std::string>("node claude-code/cli.js") : std::nullopt;
            }),
            [](std::int32_t) -> std::optional<std::string> { return "/work"; },
        });

    Steady::time_point start = Steady::now();
    // With the command line out of reach, node cannot be told to be an agent, so there is no
    // session yet.
    EXPECT_EQ(attribution.session(31, true), std::nullopt);
    EXPECT_LT(secondsSince(start), deadline + 20);

    gate.release();
    ASSERT_TRUE(drained(reads));
    // The same question as before, now answered: the none caused by the stuck read was not
    // remembered as the final word on these processes.
    std::optional<NetTrailSession> session = attribution.session(31, true);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->agent, "claude");
    // The reader gives pid 31 the same command line, yet the session belongs to the parent 30 and
    // not to the curl that was asked about.
    EXPECT_EQ(session->pid, 30);
}

}  // namespace

}  // namespace netTrailBoundedReadsTest
