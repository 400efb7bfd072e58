/*
 * Checks two ways of measuring a job's time: activity samples that add up running and silent
 * seconds, and a clock that leaves held time out. The table test applies one step between two
 * samples to a job with known totals, and a further test covers steps that can't be measured. The
 * clock is tested for its arithmetic and for additions from a second thread.
 */
#include "VantorCore/Queue/JobActivity.hpp"
#include "VantorCore/Queue/JobClock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace jobActivityTest {
namespace {

// Uptime is in seconds, CPU time in nanoseconds, disk use and output in bytes. The last three are
// totals, so activity shows in the difference between two samples.
JobActivitySample at(double uptime, std::uint64_t cpu = 0, std::uint64_t disk = 0, std::optional<std::uint64_t> output = std::nullopt,
                     bool stopped = false) {
    return JobActivitySample{uptime, cpu, disk, output, stopped};
}

// A job that has been silent for 30 seconds and running for 100 before each case.
JobActivity settled(const JobActivitySample& previous) {
    JobActivity a;
    a.silent = 30;
    a.running = 100;
    a.last = previous;
    return a;
}

TEST(JobActivity, StepsBetweenTwoSamples) {
    constexpr std::uint64_t second = 1'000'000'000;
    struct Case {
        const char* what;
        JobActivitySample before, after;
        double running, silent;
    };
    // A step adds at most 120 s. Activity sets the silence to 0 and needs more than 1 % CPU, which
    // is 0.6 s in 60, or more than 4096 disk bytes a second, which is 245,760 in 60. Exactly at
    // the limit is still silent. A falling CPU total or a changed output size counts as activity,
    // a falling disk total does not.
    const Case cases[] = {
        {"a quiet minute", at(1000), at(1060), 160, 90},
        {"500 seconds count as 120", at(1000), at(1500), 220, 150},
        {"500 seconds with CPU count as 120 and reset", at(1000), at(1500, 100 * second), 220, 0},
        {"a stopped sample counts for nothing", at(1000), at(1060, 50 * second, 0, std::nullopt, true), 100, 30},
        {"a stopped previous counts for nothing", at(1000, 0, 0, std::nullopt, true), at(1060, 50 * second), 100, 30},
        {"a long stopped step counts for nothing", at(1000), at(1500, 0, 0, std::nullopt, true), 100, 30},
        {"no time passed", at(1000), at(1000, 50 * second), 100, 30},
        {"the clock went back", at(1000), at(900, 50 * second), 100, 30},
        {"0.6 s of CPU in 60 s is silent", at(1000, 5 * second), at(1060, 5 * second + 600'000'000), 160, 90},
        {"0.61 s of CPU in 60 s is active", at(1000, 5 * second), at(1060, 5 * second + 610'000'000), 160, 0},
        {"245760 disk bytes in 60 s are silent", at(1000, 0, 10), at(1060, 0, 10 + 245'760), 160, 90},
        {"245761 disk bytes in 60 s are active", at(1000, 0, 10), at(1060, 0, 10 + 245'761), 160, 0},
        {"fewer disk bytes are silent", at(1000, 0, 1'000'000), at(1060, 0, 0), 160, 90},
        {"output grew by a byte", at(1000, 0, 0, 100), at(1060, 0, 0, 101), 160, 0},
        {"output shrank", at(1000, 0, 0, 100), at(1060, 0, 0, 99), 160, 0},
        {"output appeared with 10 bytes", at(1000), at(1060, 0, 0, 10), 160, 0},
        {"output appeared with 0 bytes", at(1000), at(1060, 0, 0, 0), 160, 90},
        {"CPU total went down", at(1000, 9 * second), at(1060, 1 * second), 160, 0},
    };
    for (const Case& c : cases) {
        JobActivity a = settled(c.before);
        a.add(c.after);
        EXPECT_DOUBLE_EQ(a.running, c.running) << c.what;
        EXPECT_DOUBLE_EQ(a.silent, c.silent) << c.what;
        // The sample is remembered even if its step counted for nothing, so the next step starts
        // from it.
        EXPECT_EQ(a.last, c.after) << c.what;
    }
}

TEST(JobActivity, FirstSampleAndStepsThatAreNotANumberOnlyRemember) {
    JobActivity a;
    a.add(at(1000));
    EXPECT_EQ(a.running, 0);
    EXPECT_EQ(a.silent, 0);
    EXPECT_EQ(a.last, at(1000));
    a.add(at(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(a.running, 0);
    a.add(at(1010));  // from a NaN previous: no step either
    EXPECT_EQ(a.running, 0);
    // Both samples are now real numbers, so counting resumes with 1020 - 1010 = 10 s.
    a.add(at(1020));
    EXPECT_EQ(a.running, 10);
    EXPECT_EQ(a.silent, 10);
}

TEST(JobClock, RunningTimeLeavesHeldTimeOut) {
    JobClock clock(100);
    EXPECT_EQ(clock.running(160), 60);
    clock.addHeld(15);
    clock.addHeld(5);
    // 160 - 100 leaves 60 s, less 15 and 5 held. At 110 the same sum would give -10, which becomes
    // 0.
    EXPECT_EQ(clock.running(160), 40);
    EXPECT_EQ(clock.running(110), 0);  // never negative
    EXPECT_EQ(clock.running(50), 0);
}

TEST(JobClock, HeldTimeFromAnotherThreadIsAllCounted) {
    JobClock clock(0);
    std::thread writer([&] {
        for (int i = 0; i < 10000; ++i) clock.addHeld(0.5);
    });
    // Reads while the other thread adds; the values vary with timing and are ignored.
    for (int i = 0; i < 10000; ++i) (void)clock.running(1e9);
    writer.join();
    // 10,000 additions of 0.5 make 5000 held seconds. Halves add up without rounding, so one lost
    // addition would break the exact comparison.
    EXPECT_EQ(clock.running(10000), 5000);
}

}  // namespace

}  // namespace jobActivityTest
