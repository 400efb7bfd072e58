// The end of a run job: the final message and status by why it was stopped, the ticket's
// end that lets the next job start, and shutting down the simulators the job booted.

#include "tavvan/AfterJob.hpp"

#include "ChildProcess.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using QueueWaiter::ending;
using Result = QueueRecord::Result;

// Each `ending` call takes the command's exit status, the stop reason, a detail text and the time
// limit in seconds. Without a reason the status passes through unchanged and the message is empty.
TEST(AfterJob, TheStopReasonChoosesTheMessageAndTheStatus) {
    EXPECT_EQ(ending(3, std::nullopt, "", 0).status, 3);
    EXPECT_EQ(ending(3, std::nullopt, "", 0).message, "");
    // The limit is set here but no reason is given, so 130 stays 130: having a limit does not by
    // itself make the end a timeout.
    EXPECT_EQ(ending(130, std::nullopt, "", 7200).status, 130);

    // 143 is 128 + 15, the shell's status for a command ended by SIGTERM. The reason replaces it,
    // with 124 here and 69 for the simulator below.
    const auto silent = ending(143, Result::stoppedSilent, "30 min with no CPU, disk or output while 1 job waited", 0);
    EXPECT_EQ(silent.status, 124);
    EXPECT_EQ(silent.message,
              "tavvan: stopped after 30 min with no CPU, disk or output while 1 job waited; exit 124. If it was "
              "working, run it again with --quiet-ok; if it hung, find out why before running it again.");

    const auto simulator = ending(143, Result::simulatorDown, "the simulator service did not answer", 0);
    EXPECT_EQ(simulator.status, 69);
    // `rfind(prefix, 0)` gives 0 only if the message begins with the prefix, so the wording after
    // "boot: " is left open.
    EXPECT_EQ(simulator.message.rfind("tavvan: stopped: the simulator service did not answer; exit 69. Do not run it "
                                      "again now and do not kill CoreSimulator, simctl or simulators you did not "
                                      "boot: ",
                                      0),
              0U);

    // The detail is empty because this message is built from the limit: 7200 seconds reads as "2
    // h", and the suggested `--limit 4h` is twice that.
    const auto limit = ending(143, Result::timedOut, "", 7200);
    EXPECT_EQ(limit.status, 124);
    EXPECT_EQ(limit.message,
              "tavvan: stopped after 2 h by the time limit; exit 124. Give it more with --limit 4h, or --limit none.");
}

TEST(AfterJob, FinishingASilentJobLetsTheWaiterStart) {
    queuetest::freshQueue();
    const Date now = Clock::now();
    QueueTicket silent = queuetest::running("silent", 0);
    // Created 4000 s ago and started 3600 s ago, so this job waited 400 s and has run for an hour.
    silent.created = silent.seen = now - std::chrono::seconds(4000);
    silent.started = now - std::chrono::seconds(3600);
    silent.loadSeen = true;
    silent.runsCommand = true;
    QueueTicket waiter = queuetest::waiting("waiter");
    waiter.created = waiter.seen = now;
    queuetest::storeTickets({silent, waiter});
    Assessment oneSlot;
    oneSlot.recommendedParallelJobs = 1;
    oneSlot.admissionSlots = 1;
    // The same `step` call, with the same `now` and the same single slot, is made before and after
    // `finish`, so only the finished ticket can turn `wait` into `go`.
    EXPECT_EQ(JobQueue::step("waiter", oneSlot, std::nullopt, now, {}).kind, JobQueue::Step::Kind::wait);

    JobQueue::finish("silent", 143, false, Result::stoppedSilent, now, std::nullopt);
    EXPECT_EQ(JobQueue::step("waiter", oneSlot, std::nullopt, now, {}).kind, JobQueue::Step::Kind::go);
    const auto history = JobQueue::history(now);
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(history[0].result, Result::stoppedSilent);
    // The history keeps the raw 143 passed to `finish`; the 124 shown to the user comes from
    // `ending` alone.
    EXPECT_EQ(history[0].status, 143);
}

namespace {

// Tests run side by side and see each other's processes: each has a device of its own.
const std::string udid = [] {
    // The text takes 36 characters plus the terminating zero. Process 4660, for example, gives
    // 00001234-2222-3333-4444-555555555555.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-2222-3333-4444-555555555555", static_cast<unsigned>(::getpid()));
    return std::string(text);
}();

// A device "booted" by the job: a process whose command name is launchd_sim and whose
// arguments name the device's folder, and the ledger's record of an AI device.
class BootedDevice {
public:
    explicit BootedDevice(const TestFolder& folder) {
        // A script keeps its own name as the command name while it runs; it sleeps in
        // short steps so nothing of it outlives the test for long.
        const auto program = folder / "launchd_sim";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and started.
        std::ofstream(program) << "#!/bin/sh\nwhile :; do sleep 1; done\n";
        ::chmod(program.c_str(), 0755);
        // The script ignores this path and the folder need not exist: it only has to appear among
        // the process's arguments, with the udid in it.
        const std::string device = "/Users/x/Library/Developer/CoreSimulator/Devices/" + udid + "/data";
        pid_ = startChild([program, device] {
            ::execl(program.c_str(), "launchd_sim", device.c_str(), nullptr);
            // Reached only if `execl` fails, since on success it does not return.
            return 127;
        });
        // The child needs a moment to become visible. This polls up to 100 times, 20 ms apart, so
        // about 2 s plus the scans, and then goes on even if the device was not seen.
        for (int tries = 0; tries < 100; ++tries) {
            const auto booted = SimLedger::bootedNow();
            if (booted && booted->count(udid)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SimLedger::change([](SimLedger& ledger) {
            // The udid fills both of the first two arguments, and the tests expect it as the name
            // in the messages and in the action log.
            ledger.devices[udid] = SimLedger::Device(udid, udid, true, std::nullopt, Clock::now(), Clock::now(), true, 0);
            ledger.updated = Clock::now();
        });
    }
    ~BootedDevice() {
        ::kill(pid_, SIGKILL);
        // Waiting reaps the killed child. Tests in one process share the udid, so a device left
        // over would land in the next test's `before` and count as booted earlier.
        waitChild(pid_);
    }

private:
    pid_t pid_ = 0;
};

// A fake xcrun first on PATH that logs its arguments and exits with `status`.
std::string fakeXcrun(const TestFolder& folder, int status) {
    // The script appends, so the log gets one line per call, with the arguments joined by spaces.
    std::ofstream(folder / "xcrun") << "#!/bin/sh\necho \"$@\" >> " << (folder / "xcrun.log").string() << "\nexit "
                                    << status << "\n";
    ::chmod((folder / "xcrun").c_str(), 0755);
    // The system folders stay on PATH because the `launchd_sim` script, started later with this
    // environment, needs `sleep`.
    const std::string path = folder.path().string() + ":/usr/bin:/bin";
    ::setenv("PATH", path.c_str(), 1);
    return (folder / "xcrun.log").string();
}

std::vector<VantorStore::Action> shutdowns() {
    std::vector<VantorStore::Action> found;
    // Looks at no more than the 50 actions returned and skips other kinds, so unrelated log
    // entries do not disturb the counts.
    for (const auto& action : VantorStore::recentActions(50))
        if (action.kind == "simulator_shutdown") found.push_back(action);
    return found;
}

}  // namespace

TEST(AfterJob, TheDeviceTheJobBootedAndNamedIsShutDownAndLogged) {
    queuetest::freshQueue();
    TestFolder folder;
    const std::string log = fakeXcrun(folder, 0);
    // Must be taken before the device starts: a device counts as booted by the job only if it is
    // missing from this set.
    const auto before = SimLedger::bootedNow();
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->count(udid));
    BootedDevice device(folder);
    ASSERT_TRUE(SimLedger::bootedNow()->count(udid)) << "the fake device is not seen";

    testing::internal::CaptureStderr();
    QueueWaiter::shutDownBootedSimulators(*before, {udid}, std::nullopt, "job");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("tavvan: shut down the simulator «") + udid +
                       "» the job booted (keep it next time with --keep-simulator)\n");
    std::ifstream in(log);
    std::string called((std::istreambuf_iterator<char>(in)), {});
    // Comparing the whole log shows that xcrun was called exactly once, with nothing besides this
    // shutdown.
    EXPECT_EQ(called, std::string("simctl shutdown ") + udid + "\n");
    const auto logged = shutdowns();
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0].actor, "queue");
    EXPECT_EQ(logged[0].name, udid);
    EXPECT_EQ(logged[0].detail, "booted by the job");
}

TEST(AfterJob, AFailedShutdownIsToldAndNotLoggedAndAnEarlierBootIsLeftAlone) {
    queuetest::freshQueue();
    TestFolder folder;
    // Status 1 makes every xcrun call fail, so any shutdown attempt in this test would print the
    // "could not shut down" line.
    fakeXcrun(folder, 1);
    const auto before = SimLedger::bootedNow();
    BootedDevice device(folder);

    testing::internal::CaptureStderr();
    QueueWaiter::shutDownBootedSimulators(*before, {udid}, std::nullopt, "job");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("tavvan: could not shut down the simulator «") + udid +
                  "» (keep it next time with --keep-simulator)\n");
    EXPECT_TRUE(shutdowns().empty());

    // Booted before the launch, or neither named nor a simulator job: nothing is tried.
    testing::internal::CaptureStderr();
    // The fake xcrun stops nothing, so the device still runs and a fresh `bootedNow` contains it,
    // which makes it an earlier boot.
    QueueWaiter::shutDownBootedSimulators(*SimLedger::bootedNow(), {udid}, std::nullopt, "job");
    // Here `before` lacks the device, but the list of named devices is empty, so it is left alone
    // too.
    QueueWaiter::shutDownBootedSimulators(*before, {}, std::nullopt, "job");
    // One capture spans both calls, so the empty text proves that neither tried a shutdown.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
