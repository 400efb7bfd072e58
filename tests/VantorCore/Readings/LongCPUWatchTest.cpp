#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace longCPUWatchTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(1800000000.0 + seconds); }

std::pair<std::string, ProcessSample> busy(std::int32_t pid, double cpu, const char* name = "cc1") {
    ProcessSample s;
    s.pid = pid;
    s.name = name;
    s.cpuPercent = cpu;
    s.category = ProcessCategory::aiTask;
    s.agentPid = 77;
    return {processKey(pid, 1000), s};
}

}  // namespace

TEST(LongCPUWatch, ReportedAfterFiveMinutesWithTheMeanOfBusySamples) {
    LongCPUWatch watch;
    watch.tracks[processKey(5, 1000)] = LongCPUWatch::Track{at(0), at(290), 85 + 90, 2};
    LongCPUWatch copy = watch;
    EXPECT_TRUE(copy.update({busy(5, 96)}, at(299)).empty());

    auto listed = watch.update({busy(5, 96)}, at(300));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].pid, 5);
    EXPECT_EQ(listed[0].minutes, 5);
    EXPECT_DOUBLE_EQ(listed[0].averageCPU, 90.3);
    EXPECT_EQ(listed[0].agentPid, 77);
    EXPECT_EQ(listed[0].category, ProcessCategory::aiTask);
    auto json = Json::toJson(listed[0], Json::Form::store);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->find("appName"), std::string::npos);
}

TEST(LongCPUWatch, ThresholdGraceAndExit) {
    LongCPUWatch watch;
    watch.update({busy(1, 79.9), busy(2, 80)}, at(0));
    EXPECT_FALSE(watch.tracks.count(processKey(1, 1000)));
    ASSERT_TRUE(watch.tracks.count(processKey(2, 1000)));

    // Busy every 10 s until 300 s, then quiet: listed while the pause is at most 15 s,
    // with the current name, and the quiet samples do not enter the mean.
    for (int t = 10; t <= 300; t += 10) watch.update({busy(2, 90)}, at(t));
    auto quiet = watch.update({busy(2, 5, "renamed")}, at(315));
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_EQ(quiet[0].name, "renamed");
    EXPECT_DOUBLE_EQ(quiet[0].averageCPU, 89.7);  // (80 + 30 x 90) / 31
    // 16 s after the last busy sample the stretch is over; the next busy one starts at 0.
    EXPECT_TRUE(watch.update({busy(2, 5)}, at(316)).empty());
    EXPECT_FALSE(watch.tracks.count(processKey(2, 1000)));
    watch.update({busy(2, 95)}, at(320));
    EXPECT_EQ(watch.tracks.at(processKey(2, 1000)).since, at(320));

    // A process missing from the samples loses its track; the same pid with another
    // start time is another process.
    auto reused = busy(2, 95);
    reused.first = processKey(2, 2000);
    watch.update({reused}, at(325));
    EXPECT_EQ(watch.tracks.size(), 1u);
    EXPECT_EQ(watch.tracks.at(processKey(2, 2000)).since, at(325));
}

TEST(LongCPUWatch, LongestStretchFirst) {
    LongCPUWatch watch;
    watch.tracks[processKey(7, 1000)] = LongCPUWatch::Track{at(0), at(0), 0, 0};
    watch.tracks[processKey(12, 1000)] = LongCPUWatch::Track{at(0), at(0), 0, 0};
    watch.tracks[processKey(7, 1000)].since = at(12 * 60 - 7 * 60);  // 7 minutes at the update
    auto listed = watch.update({busy(7, 90), busy(12, 90)}, at(12 * 60));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].pid, 12);
    EXPECT_EQ(listed[0].minutes, 12);
    EXPECT_EQ(listed[1].minutes, 7);
}

}  // namespace longCPUWatchTest
