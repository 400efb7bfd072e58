#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "tavvan/JobWatch.hpp"
#include "tavvan/WatchedJob.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// The watcher with its own constants and a clock the test moves: ten minutes of
// silence or half an hour of running take no time at all.

namespace {

using QueueWaiter::JobWatch;
using Result = QueueRecord::Result;
namespace jobWatchTest {
using namespace watchtest;

class JobWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        queuetest::freshQueue();
        queuetest::storeTickets({queuetest::running("job", 3600, false)});
    }

    std::shared_ptr<JobWatch> started(const QueueWaiter::Supervision& supervised) {
        auto watch = std::make_shared<JobWatch>(jobPid, supervised, stop, ended, limitQueue, job.sources());
        watch->start();
        return watch;
    }

    // Look passes every 30 seconds after the last one, up to `until` seconds after the start.
    void lookUntil(JobWatch& watch, double until) {
        for (double t = lookedAt + 30; t <= until; t += 30) {
            job.uptime = t0 + t;
            watch.look();
            lookedAt = t;
        }
        limitQueue.sync([] {});  // stop decisions the passes queued
    }

    static QueueTicket ticket(const std::string& id) {
        for (const QueueTicket& t : JobQueue::load())
            if (t.id == id) return t;
        ADD_FAILURE() << "no ticket " << id;
        return {};
    }

    void someoneWaits() {
        queuetest::storeTickets({queuetest::running("job", 3600, false), queuetest::waiting("next")});
    }

    FakeJob job;
    std::shared_ptr<QueueWaiter::Stop> stop = std::make_shared<QueueWaiter::Stop>();
    std::shared_ptr<QueueWaiter::Flag> ended = std::make_shared<QueueWaiter::Flag>();
    SerialQueue limitQueue;
    double lookedAt = -30;
};

TEST(JobWatchSchedule, PassIntervalsFollowTheLimit) {
    struct Case {
        double limit, look, limitFirst, limitEvery;
    };
    const Case cases[] = {
        {0, 30, 0, 0}, {-5, 30, 0, 0}, {2, 1, 2, 1}, {10, 2.5, 5, 2.5}, {60, 15, 5, 5}, {7200, 30, 5, 5},
    };
    for (const Case& c : cases) {
        QueueWaiter::WatchSchedule s = QueueWaiter::schedule(c.limit);
        EXPECT_EQ(s.lookEvery, c.look) << c.limit;
        EXPECT_EQ(s.limitFirst, c.limitFirst) << c.limit;
        EXPECT_EQ(s.limitEvery, c.limitEvery) << c.limit;
    }
    EXPECT_EQ(QueueWaiter::silentDetail(30 * 60 + 59, 1), "30 min with no CPU, disk or output while 1 job waited");
    EXPECT_EQ(QueueWaiter::silentDetail(600, 2), "10 min with no CPU, disk or output while 2 jobs waited");
}

TEST_F(JobWatchTest, TheStartReportsTheLimitAndWatchesOnlyOutputRedirectedToAFile) {
    job.outputSize = 10;
    auto watch = started(supervision(90.7));
    EXPECT_EQ(watch->outputFDs(), std::vector<int>{1});
    EXPECT_EQ(ticket("job").limitSeconds, 90);
    EXPECT_EQ(ticket("job").silentSeconds, std::nullopt);

    job.outputSize.reset();
    auto unlimited = started(supervision());
    EXPECT_TRUE(unlimited->outputFDs().empty());
    EXPECT_EQ(ticket("job").limitSeconds, std::nullopt);
}

TEST_F(JobWatchTest, TheLimitStopsTheJobOnceItsRunningTimeWithoutHeldTimeReachesIt) {
    auto watch = started(supervision(1800));
    job.uptime = t0 + 1799;
    watch->checkLimit();
    EXPECT_FALSE(stop->reason());

    // The guard holds the job for five minutes: seen stopped by two look passes.
    // The guard holds the job from about 600 to 900 seconds; look passes 100 seconds
    // apart see it stopped three times. Every step that touches a stopped sample counts
    // as held, at most 120 seconds a step.
    for (double t : {600, 700, 800, 900, 1000}) {
        job.uptime = t0 + t;
        job.stopped = t >= 700 && t <= 900;
        watch->look();
    }
    EXPECT_DOUBLE_EQ(watch->running(), 1000 - 400);

    job.uptime = t0 + 1800;
    watch->checkLimit();
    EXPECT_FALSE(stop->reason()) << "the pause delays the stop";
    job.uptime = t0 + 2200;
    watch->checkLimit();
    EXPECT_EQ(stop->reason(), Result::timedOut);
    EXPECT_EQ(stop->detail(), "");
    EXPECT_EQ(stop->at(), t0 + 2200);
    EXPECT_EQ(job.ended, (std::vector<std::pair<std::int32_t, double>>{{jobPid, 3.0}}));

    // Nothing acts after a stop was recorded.
    job.uptime = t0 + 2300;
    watch->checkLimit();
    EXPECT_EQ(job.ended.size(), 1u);

    // Without a limit there is nothing to reach.
    stop = std::make_shared<QueueWaiter::Stop>();
    started(supervision())->checkLimit();
    EXPECT_FALSE(stop->reason());
}

TEST_F(JobWatchTest, ASilentJobIsReportedAndStoppedOnlyOnceAnotherWaitsBehindIt) {
    auto watch = started(supervision());
    lookUntil(*watch, 9 * 60 + 30);
    EXPECT_EQ(ticket("job").silentSeconds, std::nullopt);
    lookUntil(*watch, 10 * 60);
    EXPECT_EQ(ticket("job").silentSeconds, 600);
    EXPECT_EQ(ticket("job").limitSeconds, std::nullopt);
    job.snapshot.metrics.cpu.usage = 0.5;  // a higher reading becomes the peak
    lookUntil(*watch, 10 * 60 + 30);
    EXPECT_EQ(ticket("job").silentSeconds, 600) << "reported again only when the minute changes";
    ASSERT_TRUE(ticket("job").peakLoad);
    EXPECT_EQ(ticket("job").peakLoad->cpu, 50);

    // Silent for the stop time, but nobody waits: the job keeps running.
    lookUntil(*watch, 40 * 60);
    EXPECT_EQ(ticket("job").silentSeconds, 40 * 60);
    EXPECT_FALSE(stop->reason());

    someoneWaits();
    lookUntil(*watch, 40 * 60 + 30);
    EXPECT_EQ(stop->reason(), Result::stoppedSilent);
    EXPECT_EQ(stop->detail(), "40 min with no CPU, disk or output while 1 job waited");
    EXPECT_EQ(job.ended.size(), 1u);
}

TEST_F(JobWatchTest, ActivityEndsTheSilenceReport) {
    auto watch = started(supervision());
    lookUntil(*watch, 11 * 60);
    EXPECT_EQ(ticket("job").silentSeconds, 660);
    job.cpuNanos += 10'000'000'000;  // ten CPU seconds in the next step
    lookUntil(*watch, 11 * 60 + 30);
    EXPECT_EQ(ticket("job").silentSeconds, std::nullopt);
}

TEST_F(JobWatchTest, OutputToAWatchedFileKeepsTheJobFromBeingSilent) {
    job.outputSize = 0;
    auto watch = started(supervision());
    for (double t = 0; t <= 15 * 60; t += 30) {
        job.uptime = t0 + t;
        *job.outputSize += 100'000;
        watch->look();
    }
    EXPECT_EQ(ticket("job").silentSeconds, std::nullopt);
}

TEST_F(JobWatchTest, QuietJobsAreNeitherReportedNorStoppedAndGuestJobsAreOnlyReported) {
    someoneWaits();
    {
        auto quiet = started(supervision(0, true));
        lookUntil(*quiet, 45 * 60);
        EXPECT_EQ(ticket("job").silentSeconds, std::nullopt);
        EXPECT_FALSE(stop->reason());
    }
    job.uptime = t0;
    lookedAt = -30;
    auto guest = started(supervision(0, false, true));
    lookUntil(*guest, 45 * 60);
    EXPECT_EQ(ticket("job").silentSeconds, 45 * 60);
    EXPECT_FALSE(stop->reason());

    // Settings are read at every pass: silence reports switched off take effect at once.
    job.settings.silentMinutes = 0;
    lookUntil(*guest, 45 * 60 + 30);
    EXPECT_EQ(ticket("job").silentSeconds, std::nullopt);
}

TEST_F(JobWatchTest, AStopDecisionIsDroppedForAHeldJobAReusedPidOrAnEndedJob) {
    someoneWaits();
    auto watch = started(supervision());
    lookUntil(*watch, 35 * 60);
    ASSERT_EQ(stop->reason(), Result::stoppedSilent);
    stop = std::make_shared<QueueWaiter::Stop>();  // a fresh run for each case below
    job.ended.clear();

    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"held", [&] { job.stopped = true; }},
        {"reused pid", [&] { job.startTime = 999; }},
        {"ended", [&] { ended->set(true); }},
    };
    for (const Case& c : cases) {
        stop = std::make_shared<QueueWaiter::Stop>();
        ended = std::make_shared<QueueWaiter::Flag>();
        job.stopped = false;
        job.startTime = 777;
        auto again = started(supervision());
        c.arrange();
        again->stopJob(Result::stoppedSilent, "x");
        EXPECT_FALSE(stop->reason()) << c.name;
    }
    EXPECT_TRUE(job.ended.empty());
}

TEST_F(JobWatchTest, TheLoadIsSeenAtHalfACoreOrAtItsMemoryAndLookedForNinetySecondsAtMost) {
    {
        auto watch = started(supervision());
        job.uptime = t0 + 5;
        EXPECT_TRUE(watch->noteLoadSeen());  // the first sample has nothing to compare with
        job.uptime = t0 + 10;
        job.cpuNanos += 2'400'000'000;  // 2.4 s of CPU in 5 s: under half a core
        EXPECT_TRUE(watch->noteLoadSeen());
        EXPECT_NE(ticket("job").loadSeen, true);
        job.uptime = t0 + 15;
        job.cpuNanos += 2'500'000'000;
        EXPECT_FALSE(watch->noteLoadSeen());
        EXPECT_EQ(ticket("job").loadSeen, true);
    }
    SetUp();
    {
        auto watch = started(supervision());
        job.footprint = QueueWaiter::seenFootprint;
        EXPECT_FALSE(watch->noteLoadSeen());
        EXPECT_EQ(ticket("job").loadSeen, true);
    }
    SetUp();
    {
        auto watch = started(supervision());
        job.footprint = QueueWaiter::seenFootprint - 1;
        int passes = 1;
        while (watch->noteLoadSeen()) ++passes;
        EXPECT_EQ(passes, 18);  // 90 seconds of passes five seconds apart
        EXPECT_NE(ticket("job").loadSeen, true);
    }
}

// The timers themselves, on real time: a short limit stops the job within its first
// limit pass, and the look timer's first pass comes at once.
TEST_F(JobWatchTest, TheWatcherRunsItsPassesOnTimersUntilCancelled) {
    auto begin = std::chrono::steady_clock::now();
    job.uptime = 0;
    auto sources = job.sources();
    sources.uptime = [begin] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    auto watcher = QueueWaiter::watch(jobPid, supervision(0.3), stop, ended, limitQueue, sources);
    for (int i = 0; i < 6000 && !stop->reason(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stop->reason(), Result::timedOut);
    EXPECT_EQ(ticket("job").limitSeconds, 0);
    EXPECT_TRUE(ticket("job").peakLoad) << "the first look pass came at once";
    watcher.reset();
    limitQueue.sync([] {});
    EXPECT_EQ(job.with([&] { return job.ended.size(); }), 1u);
}

}  // namespace

}  // namespace jobWatchTest
