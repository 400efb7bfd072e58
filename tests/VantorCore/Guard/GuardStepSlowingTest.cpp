#include "GuardTimeline.hpp"

#include "VantorCore/Queue/GuestJobs.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

namespace guardStepSlowingTest {
namespace {

using Event = OverloadGuard::Event;

// Two AI trees, the command-line tool and a helper inside the application's bundle (both
// classified as AI work), a running queued job (shell 40 with an AI child) and a browser.
GuardTimeline machine() {
    GuardTimeline g;
    ProcessSample bundled = process(31, 1, "indexer");
    bundled.path = "/opt/tavrin/Tavrin Kelvane.app/Contents/MacOS/indexer";
    g.tasks = {process(10, 1, "node"),     process(11, 10, "cargo"), process(20, 1, "python3"),
               process(30, 1, "tavvan"),   bundled,                  process(40, 1, "zsh", 0, ProcessCategory::userApp),
               process(41, 40, "xcodebuild"), process(50, 1, "firefox", 0, ProcessCategory::userApp)};
    return g;
}

GuardTick hotWithJob() {
    GuardTick tick = hot();
    tick.running = {40};
    return tick;
}

TEST(GuardStepSlowing, FiveSecondsOfHeatAreNotEnough) {
    GuardTimeline g = machine();
    for (double t : {0.0, 3.0, 5.0}) EXPECT_TRUE(g.step(t, hotWithJob()).isEmpty()) << t;
    OverloadGuard::Step calm = g.step(6, GuardTick{});
    EXPECT_TRUE(calm.isEmpty());
    EXPECT_FALSE(g.record.slowing);
    EXPECT_FALSE(g.record.hotSince);
    EXPECT_EQ(g.record.calmSince, g.at(6));
}

TEST(GuardStepSlowing, SixSecondsOfHeatDemoteEveryEligibleProcess) {
    GuardTimeline g = machine();
    g.step(0, hotWithJob());
    g.step(3, hotWithJob());
    OverloadGuard::Step s = g.step(6, hotWithJob());

    EXPECT_TRUE(g.record.slowing);
    EXPECT_EQ(g.record.slowingSince, g.at(6));
    // Neither our own processes nor the running job's tree are slowed; the job's tree is
    // held at normal priority instead.
    EXPECT_EQ(s.demote, (Pids{10, 11, 20}));
    EXPECT_EQ(s.restore, (Pids{40, 41}));
    EXPECT_EQ(s.events, std::vector<Event>{Event::slowed(3)});
    EXPECT_EQ(g.record.demoted, (std::set<std::int32_t>{10, 11, 20}));
    EXPECT_EQ(g.record.boosted, (std::set<std::int32_t>{40, 41}));
    ASSERT_TRUE(g.record.demotedAt);
    EXPECT_EQ(g.record.demotedAt->at(11), g.at(6));

    // A new AI process is demoted in the next step, without a second `slowed`; the job's
    // processes are not asked back again.
    g.tasks.push_back(process(12, 10, "rustc"));
    OverloadGuard::Step next = g.step(9, hotWithJob());
    EXPECT_EQ(next.demote, Pids{12});
    EXPECT_TRUE(next.restore.empty());
    EXPECT_TRUE(next.events.empty());
    EXPECT_EQ(g.record.demotedAt->at(12), g.at(9));
}

TEST(GuardStepSlowing, AProcessWhoseJobStartsGoesBackToNormalPriority) {
    GuardTimeline g = machine();
    g.step(0, hot());
    OverloadGuard::Step first = g.step(6, hot());
    EXPECT_EQ(first.demote, (Pids{10, 11, 20, 41}));

    // Job 10 gets its turn: its tree leaves `demoted` and is restored, and stays out.
    GuardTick turn = hot();
    turn.running = {10};
    OverloadGuard::Step s = g.step(9, turn);
    EXPECT_TRUE(s.demote.empty());
    EXPECT_EQ(s.restore, (Pids{10, 11}));
    EXPECT_EQ(g.record.demoted, (std::set<std::int32_t>{20, 41}));
    EXPECT_EQ(g.record.boosted, (std::set<std::int32_t>{10, 11}));
    EXPECT_TRUE(g.step(12, turn).isEmpty());

    // A running job of a guest is paced elsewhere: it is not protected here.
    GuardTick guest = hot();
    guest.running = {10};
    guest.guests = {10};
    EXPECT_EQ(g.step(15, guest).demote, (Pids{10, 11}));
}

TEST(GuardStepSlowing, GuestJobsComeFromTheirFileWhenNotGiven) {
    const std::int32_t self = ::getpid();  // a guest job's root must be alive
    GuestJob job;
    job.pid = self;
    job.host = "studio.local";
    job.label = "build";
    job.started = Clock::now();
    GuestJobs::add(job);
    GuardTimeline g;
    g.tasks = {process(self, 1, "zsh", 0, ProcessCategory::userApp), process(self + 1, self, "cargo"),
               process(10, 1, "node")};
    GuardTick tick = hot();
    tick.running = {self};
    tick.guests.reset();
    g.step(0, tick);
    EXPECT_EQ(g.step(6, tick).demote, (Pids{10, self + 1}));
    GuestJobs::remove(self);
}

TEST(GuardStepSlowing, ReadyThreadsOfDemotedProcessesKeepTheMachineFromCountingAsCalm) {
    struct Case {
        const char* what;
        std::function<int(std::int32_t)> lookup;
        std::optional<int> sampled;  // each demoted sample's own count
        bool released;
    };
    const Case cases[] = {
        {"lookup with two threads", [](std::int32_t pid) { return pid == 10 ? 2 : 0; }, std::nullopt, false},
        {"lookup with one thread", [](std::int32_t pid) { return pid == 10 ? 1 : 0; }, 5, true},
        {"samples with one each", nullptr, 1, false},
        {"samples without counts", nullptr, std::nullopt, true},
    };
    for (const Case& c : cases) {
        GuardTimeline g;
        g.tasks = {process(10, 1, "node"), process(20, 1, "cargo")};
        g.step(0, hot());
        g.step(6, hot());
        ASSERT_TRUE(g.record.slowing);
        for (ProcessSample& sample : g.tasks) sample.readyThreads = c.sampled;
        GuardTick busy;
        busy.level = LoadLevel::busy;
        busy.readyThreads = c.lookup;
        g.run(10, 70, 3, busy);
        EXPECT_EQ(g.record.releasingSince.has_value(), c.released) << c.what;
    }
}

}  // namespace

}  // namespace guardStepSlowingTest
