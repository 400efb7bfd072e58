#include "ChildProcess.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Simulators/FakeXcrun.hpp"
#include "tavvan/AfterJob.hpp"
#include "tavvan/JobWatch.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/WatchedJob.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

// The simulator side of the job watcher with its own constants (three silent minutes
// before a check, two minutes between checks) on a clock the test moves. The checks
// themselves are real: they run a stand-in xcrun, with a short time-out in place of
// fifteen seconds so that a service that hangs costs half a second.

namespace {

using QueueWaiter::JobWatch;
using Result = QueueRecord::Result;
namespace jobWatchSimulatorsTest {
using namespace watchtest;

const std::string device = "5A1C3E2B-0D4F-4A6B-9C8D-7E6F5A4B3C2D";
const std::string listCall = "simctl list -j devices booted";
const std::string getenvCall = "simctl getenv " + device + " HOME";

// A stand-in xcrun: `simctl list` answers with `device` booted (or hangs), `simctl
// getenv` answers (or hangs), and `simctl boot` becomes a simctl process that hangs.
std::string xcrunBody(bool listHangs, bool getenvHangs) {
    std::string body = "case \"$2\" in\n";
    body += "boot) exec \"$DIR/bin/simctl\" \"$@\" ;;\n";
    body += listHangs ? "list) sleep 30 ;;\n"
                      : "list) echo '{\"devices\":{\"iOS-17\":[{\"udid\":\"" + device + "\"}]}}' ;;\n";
    body += getenvHangs ? "getenv) sleep 30 ;;\n" : "getenv) echo /home/sim ;;\n";
    return body + "esac";
}

long count(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
}

QueueTicket ticket(const std::string& id) {
    for (const QueueTicket& t : JobQueue::load())
        if (t.id == id) return t;
    ADD_FAILURE() << "no ticket " << id;
    return {};
}

// PATH with the stand-in first, for the life of the object.
class PathFirst {
public:
    explicit PathFirst(const std::filesystem::path& folder) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", (folder.string() + ":" + saved_).c_str(), 1);
    }
    ~PathFirst() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

class JobWatchSimulatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        queuetest::freshQueue();
        queuetest::storeTickets({queuetest::running("job", 3600, false)});
        std::error_code ignored;
        std::filesystem::remove(VantorStore::directory() / "sim-health.json", ignored);
        job.settings.stopSilentMinutes = 0;  // only the simulator check stops jobs here
        job.simulatorUse = {true, {{device, "iPhone 15"}}};
    }

    // The job's sources; the date moves with the uptime, so health records age as the
    // job's silence grows.
    QueueWaiter::WatchSources sources() {
        QueueWaiter::WatchSources s = job.sources();
        s.now = [this] { return dateAt(job.with([&] { return job.uptime; }) - t0); };
        return s;
    }

    Date dateAt(double seconds) const { return Clock::fromSecondsSince1970(Clock::secondsSince1970(start) + seconds); }

    std::shared_ptr<JobWatch> started(const QueueWaiter::Supervision& supervised, QueueWaiter::WatchSources s,
                                      std::int32_t pid = jobPid) {
        auto watch = std::make_shared<JobWatch>(pid, supervised, stop, ended, limitQueue, std::move(s));
        watch->start();
        return watch;
    }

    // A look pass `at` seconds after the start; waits for the probe it started and the
    // stop that probe asked for.
    void lookAt(JobWatch& watch, double at) {
        job.with([&] { job.uptime = t0 + at; });
        watch.look();
        while (watch.probeInFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        limitQueue.sync([] {});
    }

    void lookEvery30s(JobWatch& watch, double from, double until) {
        for (double t = from; t <= until; t += 30) lookAt(watch, t);
    }

    const Date start = Clock::fromSecondsSince1970(std::floor(Clock::secondsSince1970(Clock::now())));
    FakeJob job;
    std::shared_ptr<QueueWaiter::Stop> stop = std::make_shared<QueueWaiter::Stop>();
    std::shared_ptr<QueueWaiter::Flag> ended = std::make_shared<QueueWaiter::Flag>();
    SerialQueue limitQueue;
    TestFolder folder;
};

// A real job runs `xcrun simctl boot` and hangs there; the service hangs too. The first
// check after three silent minutes loses one answer, the next pass checks again at once
// and the second lost answer stops the job as simulatorDown, which the tool ends with 69.
TEST_F(JobWatchSimulatorsTest, AHangingServiceStopsTheSilentSimulatorJobAndTheRunExits69) {
    FakeXcrun xcrun(folder, xcrunBody(true, true));
    {
        std::ofstream simctl(folder / "bin" / "simctl");
        simctl << "#!/bin/sh\nsleep 600\n";
    }
    ::chmod((folder / "bin" / "simctl").c_str(), 0755);
    PathFirst path(folder / "bin");

    const pid_t pid = startChild([] {
        ::execlp("xcrun", "xcrun", "simctl", "boot", device.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    // The job's tree does not outlive the test, whatever fails.
    struct EndTree {
        pid_t pid;
        bool reaped = false;
        ~EndTree() {
            JobProbe::end(pid, 0);
            if (!reaped) waitChild(pid);
        }
    } endTree{pid};
    // Until the job has become the hanging simctl with its sleep below it.
    auto settled = [pid] {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name == "simctl" && JobQueue::processTree(pid, JobQueue::parentTable()).size() == 2;
    };
    for (int i = 0; i < 6000 && !settled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(settled());

    QueueWaiter::WatchSources s = sources();
    s.sample = [this](std::int32_t root, const std::vector<int>& fds) {
        JobProbe::TreeSample taken = JobProbe::sample(root, fds, std::set<std::int32_t>{});
        taken.sample.uptime = job.with([&] { return job.uptime; });
        return taken;
    };
    s.startTime = JobProbe::startTime;
    s.end = [this](std::int32_t root, double grace) {
        job.with([&] { job.ended.emplace_back(root, grace); });
        JobProbe::end(root, 0);
    };
    s.simulatorUse = QueueWaiter::liveWatchSources().simulatorUse;
    s.probing = [] {
        SimHealth::Probing probing = SimHealth::defaultProbing();
        probing.timeout = 0.5;
        return probing;
    };
    QueueWaiter::Supervision supervised = supervision();
    supervised.names = std::make_shared<QueueWaiter::Names>();
    auto watch = started(supervised, s, pid);

    lookEvery30s(*watch, 0, 150);
    EXPECT_EQ(supervised.names->set(), std::set<std::string>{device});
    EXPECT_TRUE(ticket("job").needsSimulator());
    EXPECT_EQ(count(xcrun.calls(), listCall), 0);

    lookAt(*watch, 180);
    EXPECT_EQ(count(xcrun.calls(), listCall), 1);
    EXPECT_FALSE(stop->reason()) << "one lost answer does not stop the job";

    lookAt(*watch, 210);
    EXPECT_EQ(count(xcrun.calls(), listCall), 2);
    ASSERT_EQ(stop->reason(), Result::simulatorDown);
    EXPECT_EQ(stop->detail(), "the simulator service (CoreSimulator) has not responded since " +
                                  tavvan::localTime(dateAt(210), "%H:%M") +
                                  " (simctl list gave no answer in 15 s, twice)");
    EXPECT_EQ(job.ended, (std::vector<std::pair<std::int32_t, double>>{{pid, 3.0}}));

    const int status = waitChild(pid);
    endTree.reaped = true;
    EXPECT_TRUE(status == 143 || status == 137) << status;
    const QueueWaiter::Ending ending = QueueWaiter::ending(status, stop->reason(), stop->detail(), 0);
    EXPECT_EQ(ending.status, 69);
    EXPECT_NE(ending.message.find(stop->detail()), std::string::npos);
}

// With the job keeping its simulators the look passes neither collect its devices nor
// mark it; the first check does, and while the service and the device answer the job
// keeps running, checked every two minutes for as long as it stays silent.
TEST_F(JobWatchSimulatorsTest, ASilentSimulatorJobIsCheckedEveryTwoMinutesButNotStoppedWhileTheServiceAnswers) {
    FakeXcrun xcrun(folder, xcrunBody(false, false));
    job.probing = xcrun.probing(VantorStore::directory());
    auto watch = started(supervision(), sources());

    lookEvery30s(*watch, 0, 150);
    EXPECT_FALSE(ticket("job").needsSimulator());
    EXPECT_TRUE(xcrun.calls().empty());

    lookEvery30s(*watch, 180, 30 * 60);
    EXPECT_FALSE(stop->reason());
    EXPECT_TRUE(ticket("job").needsSimulator());
    // At 180 s, then every 120 s up to 1740 s.
    EXPECT_EQ(count(xcrun.calls(), listCall), 14);
    EXPECT_EQ(count(xcrun.calls(), getenvCall), 14);
    std::optional<SimHealth> health = SimHealth::load();
    ASSERT_TRUE(health);
    EXPECT_EQ(health->state, SimHealth::State::ok);
}

// The service answers but the job's device hangs: two checks two minutes apart lose its
// answer and the second stops the job, naming the device.
TEST_F(JobWatchSimulatorsTest, ADeviceThatDoesNotAnswerTwiceStopsTheJob) {
    FakeXcrun xcrun(folder, xcrunBody(false, true));
    job.probing = xcrun.probing(VantorStore::directory());
    auto watch = started(supervision(), sources());

    lookEvery30s(*watch, 0, 270);
    EXPECT_EQ(count(xcrun.calls(), getenvCall), 1);
    EXPECT_FALSE(stop->reason());

    lookAt(*watch, 300);
    EXPECT_EQ(count(xcrun.calls(), getenvCall), 2);
    EXPECT_EQ(stop->reason(), Result::simulatorDown);
    EXPECT_EQ(stop->detail(),
              "simulator «iPhone 15» (" + device + ") does not respond (simctl getenv gave no answer in 15 s, twice)");
    EXPECT_EQ(job.ended.size(), 1u);
}

// A quiet job, a guest job and a job with the owner's check off are never checked; a
// job that uses no simulators is never stopped by a check however the service fares.
TEST_F(JobWatchSimulatorsTest, NoCheckStopsAQuietGuestUncheckedOrNonSimulatorJob) {
    FakeXcrun xcrun(folder, xcrunBody(true, true));
    struct Case {
        const char* name;
        bool quietOK = false, guest = false, checkOff = false, noSimulators = false;
    };
    const Case cases[] = {
        {"quiet", true}, {"guest", false, true}, {"check off", false, false, true},
        {"no simulators", false, false, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        job.probing = xcrun.probing(VantorStore::directory());
        job.settings.simulatorCheck = !c.checkOff;
        if (c.noSimulators) job.simulatorUse = {};
        stop = std::make_shared<QueueWaiter::Stop>();
        ended = std::make_shared<QueueWaiter::Flag>();
        auto watch = started(supervision(0, c.quietOK, c.guest), sources());
        lookEvery30s(*watch, 0, 10 * 60);
        EXPECT_FALSE(stop->reason()) << c.name;
        EXPECT_TRUE(xcrun.calls().empty()) << c.name;
        EXPECT_FALSE(ticket("job").needsSimulator()) << c.name;
    }
}

// A probe that waits for simctl keeps the next ones from starting; after it the two-minute
// rule holds, except that a lost answer makes the next pass check again at once.
TEST_F(JobWatchSimulatorsTest, ProbesNeverOverlapAndComeAtOnceAfterALostAnswer) {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int calls = 0;
    std::vector<SimHealth::Outcome> outcomes{SimHealth::Outcome::answered(), SimHealth::Outcome::noAnswer(),
                                             SimHealth::Outcome::answered()};
    job.probing.probe = [&](const std::vector<std::string>&, double) {
        std::unique_lock guard(lock);
        SimHealth::Outcome outcome = outcomes.at(static_cast<std::size_t>(calls++));
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        return SimHealth::ProbeResult{outcome, "{\"devices\":{}}", std::nullopt};
    };
    auto callsSoFar = [&] {
        std::lock_guard guard(lock);
        return calls;
    };
    auto watch = started(supervision(), sources());
    lookEvery30s(*watch, 0, 150);

    // The first probe starts and waits inside simctl; the passes go on without it.
    job.with([&] { job.uptime = t0 + 180; });
    watch->look();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return calls == 1; }));
    }
    for (double t : {210.0, 240.0, 330.0}) {
        job.with([&] { job.uptime = t0 + t; });
        watch->look();
    }
    EXPECT_EQ(callsSoFar(), 1);
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    while (watch->probeInFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    lookAt(*watch, 360);  // 180 s after the first start: the second probe loses its answer
    EXPECT_EQ(callsSoFar(), 2);
    lookAt(*watch, 390);  // at once after the miss
    EXPECT_EQ(callsSoFar(), 3);
    lookAt(*watch, 420);  // answered: two minutes again
    EXPECT_EQ(callsSoFar(), 3);
    EXPECT_FALSE(stop->reason());
}

TEST(JobWatchSimulatorDetails, AServiceWithoutAnOutageStartSaysNow) {
    EXPECT_EQ(QueueWaiter::serviceDownDetail(std::nullopt),
              "the simulator service (CoreSimulator) has not responded since now (simctl list gave no answer in 15 s, "
              "twice)");
}

}  // namespace

}  // namespace jobWatchSimulatorsTest
