/*
 * Feeds hand-made status samples to RemoteSeries and checks the two records it keeps, the list of
 * points and the runs of equal level in a trace. append updates the points, and also the trace
 * when the metrics already hold one, while note feeds a trace directly. Order matters: a sample is
 * judged against what the earlier ones left behind.
 */
#include "RemoteCore/Wire/RemoteSeries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remoteSeriesTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(1'767'225'600 + seconds); }

// A given reason fills the three lists with different texts, so a test can tell which list a run
// took its text from. Without a reason all three stay empty.
RemoteStatus status(double seconds, std::string level = "ok", std::string reason = "") {
    RemoteStatus s;
    s.date = at(seconds);
    s.level = std::move(level);
    s.cpu = 0.5;
    s.memoryUsed = 4;
    s.memoryTotal = 16;
    if (!reason.empty()) {
        s.reasons = {"tech " + reason};
        s.reasonsEn = {{reason}};
        s.reasonsRu = {{"ru " + reason}};
    }
    return s;
}

TEST(RemoteSeries, PointsNeedASecondAndKeepTheirWindow) {
    RemoteMetrics metrics;
    RemoteSeries::append(metrics, status(0), 60);
    RemoteSeries::append(metrics, status(0.5), 60);
    RemoteSeries::append(metrics, status(-10), 60);  // the clock went back
    ASSERT_EQ(metrics.points.size(), 1u);
    EXPECT_FALSE(metrics.trace);  // never made here
    const RemoteMetrics::Point& p = metrics.points[0];
    EXPECT_EQ(p.memory, 0.25);
    EXPECT_EQ(p.netIn, 0);
    EXPECT_FALSE(p.cpuSystem || p.gpu || p.watts);

    RemoteStatus withMonitor = status(1);
    // With a total of 0 the ratio is not computed as a division by zero: the expected memory is
    // the used figure itself, 4.
    withMonitor.memoryTotal = 0;
    withMonitor.monitor = RemoteMonitor{};
    withMonitor.monitor->gpuPercent = 40;
    withMonitor.monitor->netIn = 7;
    RemoteSeries::append(metrics, withMonitor, 60);
    EXPECT_EQ(metrics.points.back().memory, 4);
    EXPECT_EQ(metrics.points.back().gpu, 0.4);
    EXPECT_EQ(metrics.points.back().netIn, 7);

    RemoteSeries::append(metrics, status(60), 60);  // the first point is exactly 60 s old: kept
    EXPECT_EQ(metrics.points.size(), 3u);
    // The 60 s window now begins at 1.5 s, so the points at 0 and 1 s go, and those at 60 and 61.5
    // s stay.
    RemoteSeries::append(metrics, status(61.5), 60);
    ASSERT_EQ(metrics.points.size(), 2u);
    EXPECT_EQ(metrics.points.front().date, at(60));
}

TEST(RemoteSeries, RunsGrowCloseAndOpen) {
    RemoteMetrics metrics;
    metrics.trace = RemoteTrace{};
    RemoteSeries::append(metrics, status(0), 600);
    RemoteSeries::append(metrics, status(3, "busy", "builds"), 600);
    RemoteTrace& trace = *metrics.trace;
    ASSERT_EQ(trace.runs.size(), 2u);
    EXPECT_EQ(trace.runs[0].end, at(3));
    EXPECT_EQ(trace.runs[1].start, at(3));
    EXPECT_EQ(trace.runs[1].reason, "builds");
    EXPECT_EQ(trace.runs[1].reasonRu, "ru builds");
    EXPECT_FALSE(trace.runs[1].reasonHe);

    // An hour of busy samples every 3 s stays one run with the latest reasons.
    for (int t = 6; t <= 3600; t += 3) RemoteSeries::note(trace, status(t, "busy", "step " + std::to_string(t)));
    ASSERT_EQ(trace.runs.size(), 2u);
    EXPECT_EQ(trace.runs[1].end, at(3600));
    EXPECT_EQ(trace.runs[1].reason, "step 3600");

    RemoteSeries::note(trace, status(3600, "critical"));  // not after the end
    EXPECT_EQ(trace.runs.size(), 2u);
    // This sample has no translated reasons, so the run falls back to the technical text, and the
    // Russian text of the sample before must not linger beside it.
    RemoteStatus plain = status(3603, "busy");
    plain.reasons = {"only technical"};
    RemoteSeries::note(trace, plain);
    EXPECT_EQ(trace.runs[1].reason, "only technical");
    EXPECT_FALSE(trace.runs[1].reasonRu);

    RemoteSeries::note(trace, status(3634, "busy"));  // 31 s later: a new run, the gap left open
    ASSERT_EQ(trace.runs.size(), 3u);
    EXPECT_EQ(trace.runs[1].end, at(3603));
    EXPECT_EQ(trace.runs[2].start, at(3634));
}

TEST(RemoteSeries, OneDayOfRunsAndJobStartsIsKept) {
    RemoteTrace trace;
    // The sample at 90,010 s puts the cutoff at 90,010 - 86,400 = 3,610 s. The first run and the
    // job start at 50 s lie wholly before it and go. The busy run ended just 10 s before the
    // sample, so it is extended and no second run opens.
    trace.runs = {{at(0), at(100), "ok", {}, {}, {}}, {at(100), at(90'000), "busy", {}, {}, {}}};
    trace.jobStarts = {at(50), at(5000)};
    RemoteSeries::note(trace, status(90'010, "busy"));
    ASSERT_EQ(trace.runs.size(), 1u);
    EXPECT_EQ(trace.runs[0].start, at(100));  // started before the cutoff, ends after it: whole
    EXPECT_EQ(trace.jobStarts, std::vector<Date>{at(5000)});
}

}  // namespace
}  // namespace remoteSeriesTest
