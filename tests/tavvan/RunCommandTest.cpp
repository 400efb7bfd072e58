// `run` through the built tool: its exit statuses, the time limit, signals sent to the
// tool, waiting for a turn that does not come, and runs inside a held turn.

#include "ChildProcess.hpp"
#include "tavvan/RunTavvan.hpp"
#include "tavvan/BusyQueue.hpp"
#include "tavvan/StatusFixture.hpp"

#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

using tavvantest::runTavvan;
namespace fs = std::filesystem;

namespace runCommandTest {
namespace {


// Waits until `file` holds some text; false after `seconds`.
bool appears(const fs::path& file, double seconds) {
    for (int tries = 0; tries < seconds * 20; ++tries) {
        std::error_code ignored;
        if (fs::file_size(file, ignored) > 0 && !ignored) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The pid of the tool whose job wrote its own parent's pid to `file`.
pid_t toolPid(const fs::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

}  // namespace

TEST(RunCommand, ExitStatusesTellWhatHappened) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{"run", "--", "sh", "-c", "exit 3"}, 3},
        {{"run", "--", "exit 4"}, 4},                           // one word: shell syntax
        {{"run", "--", "sh", "-c", "kill -TERM $$"}, 143},      // 128 + signal
        {{"run", "--", "no-such-program-here"}, 127},           // the shell's own 127
        {{"run", "--", "no-such-program-here", "-x"}, 127},     // env's own 127
        {{"run"}, 2},
        {{"run", "--label", "x", "--"}, 2},
        {{"run", "--limit", "--", "true"}, 2},
        {{"run", "--limit", "soon", "--", "true"}, 2},
    };
    for (const Case& c : cases) {
        auto ran = runTavvan(c.arguments);
        EXPECT_EQ(ran.status, c.status) << c.arguments.back();
    }
    // Usage errors join nothing; the five jobs left five records and no ticket.
    EXPECT_TRUE(tavvantest::storedTickets().empty());
    EXPECT_EQ(JobQueue::history(Clock::now()).size(), 5U);
    auto usage = runTavvan({"run", "--label", "x", "--"});
    EXPECT_EQ(usage.out.rfind("Usage: tavvan run [--label TEXT]", 0), 0U);
    EXPECT_EQ(runTavvan({"run", "--limit", "soon", "--", "true"}).err,
              "tavvan: --limit takes a duration such as 90m, 2h or none\n");
    // Options after "--" belong to the command.
    EXPECT_EQ(runTavvan({"run", "--", "sh", "-c", "exit 5", "--limit"}).status, 5);
}

TEST(RunCommand, TheTimeLimitStopsTheJobWith124AndTheRecordSaysSo) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    const auto started = std::chrono::steady_clock::now();
    auto ran = runTavvan({"run", "--limit", "3s", "--", "sleep", "30"});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(ran.status, 124);
    EXPECT_LT(took, 25.0) << "the job must not run to its own end";
    EXPECT_EQ(ran.err, "tavvan: stopped after 3 s by the time limit; exit 124. Give it more with --limit 4h, or "
                       "--limit none.\n");
    const auto history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(history[0].result, QueueRecord::Result::timedOut);
    EXPECT_EQ(history[0].status, 143) << "the command itself died of SIGTERM";
}

TEST(RunCommand, TerminationSignalsReachTheJobAndTheToolSurvivesThem) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    for (int signal : {SIGTERM, SIGHUP}) {
        const fs::path file = fs::temp_directory_path() / ("tavvan-run-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(signal));
        fs::remove(file);
        // The job's inner shell outlives the signal by ten seconds whichever way it ends (the
        // trap, or its sleep ending first), so the outer shell, signalled last, is still
        // waiting for it on a loaded machine; it would exit with 7 if the signal missed it.
        // Nothing waits for the inner shell to end.
        const std::string script = "echo $PPID > " + file.string() +
                                   "; sh -c 'trap \"sleep 10; exit 9\" TERM HUP; sleep 30 & wait; sleep 10' ; exit 7";
        auto running = std::async(std::launch::async, [&] { return runTavvan({"run", "--", "sh", "-c", script}); });
        ASSERT_TRUE(appears(file, 20));
        // The inner shell has installed its trap once its sleep runs.
        ASSERT_TRUE(descendantRuns(toolPid(file), "sleep", 20));
        ASSERT_EQ(::kill(toolPid(file), signal), 0);
        auto ran = running.get();
        // The outer shell ignores nothing: it dies of the signal, after its child did.
        EXPECT_EQ(ran.status, 128 + signal) << "signal " << signal << ": " << ran.err;
        fs::remove(file);
    }
}

TEST(RunCommand, JobsGetDefaultSignalHandlingWhateverTheToolHas) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    // The tool is started with SIGINT and SIGQUIT ignored, as under nohup or a background shell.
    auto ran = runTavvan({"-c", std::string("trap '' INT QUIT; exec ") + TAVVAN_BINARY +
                                    " run -- grep -E '^Sig(Blk|Ign)' /proc/self/status"},
                         {}, "/bin/sh");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(RunCommand, ATurnThatDoesNotComeEndsWith75AndNestedRunsTakeNoTicket) {
    tavvantest::busyQueue();
    auto ran = runTavvan({"run", "--max-wait", "6", "--label", "second", "--", "true"});
    EXPECT_EQ(ran.status, 75);
    EXPECT_EQ(ran.err.rfind("tavvan: waiting in the queue, place 1 of 1, 1 running", 0), 0U) << ran.err;
    EXPECT_NE(ran.err.find("tavvan: not started, the turn did not come in time\n"), std::string::npos) << ran.err;
    EXPECT_EQ(tavvantest::storedTickets().size(), 1U) << "the ticket is finished";
    const auto history = JobQueue::history(Clock::now());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().label, "second");

    // Inside the running turn, run and wait go ahead without a ticket.
    auto nested = runTavvan({"run", "--", "sh", "-c", "exit 6"}, {{"TAVVAN_TURN", "busy"}});
    EXPECT_EQ(nested.status, 6);
    EXPECT_EQ(nested.err, "");
    EXPECT_EQ(runTavvan({"wait"}, {{"TAVVAN_TURN", "busy"}}).status, 0);
    EXPECT_EQ(tavvantest::storedTickets().size(), 1U);
}

TEST(RunCommand, TheJobKnowsItsTurnAndALongLabelIsCut) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    const std::string label(130, 'x');
    auto ran = runTavvan({"run", "--label", label, "--", "sh", "-c", "echo $TAVVAN_TURN"});
    EXPECT_EQ(ran.status, 0);
    const auto history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(ran.out, history[0].id + "\n");
    EXPECT_EQ(history[0].label, std::string(120, 'x'));
}

TEST(RunCommand, WithoutXcrunSimulatorJobsAreAdmittedLikeAnyOther) {
    queuetest::freshQueue();
    tavvantest::freshStatus(1);
    const std::map<std::string, std::string> noXcrun{{"PATH", "/usr/bin:/bin"}};
    ASSERT_NE(::access("/usr/bin/xcrun", X_OK), 0);
    // Each job prints its own ticket's needs while it runs.
    const std::string printNeeds = "cat \"$TAVVAN_STORE_DIR/queue.json\"";
    auto needsOf = [](const std::string& queueJson) {
        const auto tickets = nlohmann::json::parse(queueJson);
        return tickets.at(0).value("needs", std::vector<std::string>{});
    };
    auto named = runTavvan({"run", "--needs", " simulator , ,x", "--", "sh", "-c", printNeeds}, noXcrun);
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(needsOf(named.out), (std::vector<std::string>{"simulator", "x"}));
    // A command that drives simulators counts as a simulator job by itself.
    auto found = runTavvan({"run", "--", "sh", "-c", printNeeds + " # xcrun simctl boot AAAA", "x"}, noXcrun);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(needsOf(found.out), (std::vector<std::string>{"simulator"}));
    for (const QueueRecord& record : JobQueue::history(Clock::now()))
        EXPECT_EQ(record.result, QueueRecord::Result::done);
}

}  // namespace runCommandTest
