/*
 * Feeds MetricHistory points at chosen seconds and checks which ones it keeps and what its network
 * totals become. Stored points cover a sliding window of ten minutes, while the totals run on over
 * everything appended, so the tests look at the two separately. The last tests build points from
 * system metrics and sensor data and make sure that values which are not finite never reach the
 * totals.
 */
#include "VantorCore/Readings/MetricHistory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace metricHistoryTest {
namespace {

const Date base = Clock::fromSecondsSince1970(1'800'000'000);

Date at(double seconds) {
    return base + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

MetricHistory::Point point(double seconds, double netIn = 0, double netOut = 0) {
    MetricHistory::Point p;
    p.date = at(seconds);
    p.netIn = netIn;
    p.netOut = netOut;
    return p;
}

std::vector<double> times(const MetricHistory& h) {
    std::vector<double> out;
    for (const auto& p : h.points) out.push_back(std::chrono::duration<double>(p.date - base).count());
    return out;
}

}  // namespace

TEST(MetricHistory, TotalsGrowOnlyForGapsUnderAMinute) {
    struct Case {
        const char* name;
        std::vector<MetricHistory::Point> points;
        double totalIn, totalOut;
    };
    // A point adds its own rate times the seconds since the one before: 1000 over two gaps of 3
    // seconds gives 6000. It is the later point's rate that counts, so a first point of 0 and then
    // 1000 after 59.9 seconds gives 59900. A gap of 60 seconds or more is treated as a pause and
    // adds nothing.
    const std::vector<Case> cases = {
        {"first point adds nothing", {point(0, 1000, 500)}, 0, 0},
        {"3 seconds apart", {point(0, 1000, 10), point(3, 1000, 10), point(6, 1000, 10)}, 6000, 60},
        {"59.9 seconds still adds", {point(0), point(59.9, 1000, 0)}, 59900, 0},
        {"60 seconds adds nothing", {point(0), point(60, 1000, 1000)}, 0, 0},
        {"an equal date is dropped", {point(0), point(3, 100), point(3, 1e6)}, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetricHistory h;
        for (const auto& p : c.points) h.append(p);
        // A tolerance is needed because the gaps pass through clock ticks and back into double, so
        // products such as 59.9 x 1000 need not be exact.
        EXPECT_NEAR(h.totalIn, c.totalIn, 1e-6);
        EXPECT_NEAR(h.totalOut, c.totalOut, 1e-6);
        // The totals of the points alone are those the appends accumulated.
        const auto [in, out] = MetricHistory::totals(c.points);
        EXPECT_NEAR(in, c.totalIn, 1e-6);
        EXPECT_NEAR(out, c.totalOut, 1e-6);
    }
    EXPECT_EQ(MetricHistory::totals({}), (std::pair<double, double>{0, 0}));
}

TEST(MetricHistory, OutOfOrderPointsAreDroppedUntilTimePassesTheLast) {
    // The constructor drops points out of order just as append does: 2 arrives after 3 and is
    // lost, yet 6 is still accepted.
    MetricHistory h({point(0), point(3), point(2), point(6)});
    EXPECT_EQ(times(h), (std::vector<double>{0, 3, 6}));

    // Clock set back: ignored until the dates pass the newest stored one again.
    h.append(point(1, 1e9));
    h.append(point(6, 1e9));
    EXPECT_EQ(times(h), (std::vector<double>{0, 3, 6}));
    EXPECT_EQ(h.totalIn, 0);
    h.append(point(7, 10));
    EXPECT_EQ(times(h), (std::vector<double>{0, 3, 6, 7}));
    EXPECT_EQ(h.totalIn, 10);
}

TEST(MetricHistory, WindowKeepsTenMinutesWhileTotalsCoverAll) {
    MetricHistory h;
    for (int t = 0; t <= 1000; t += 3) h.append(point(t, 1000));
    // Newest at 999: 399 sits exactly 600 seconds before it and stays, 396 is gone.
    EXPECT_EQ(times(h).front(), 399);
    EXPECT_EQ(times(h).back(), 999);
    // 600 seconds in steps of 3 are 200 gaps and therefore 201 points. The total still covers all
    // 999 seconds, including points that have left the window.
    EXPECT_EQ(h.points.size(), 201u);
    EXPECT_DOUBLE_EQ(h.span(), 600);
    EXPECT_NEAR(h.totalIn, 999 * 1000.0, 1e-6);
}

TEST(MetricHistory, AnHourOldHistoryGivesWayToTheFirstLivePoint) {
    std::vector<MetricHistory::Point> stored;
    for (int t = -5000; t <= -3600; t += 3) stored.push_back(point(t));
    MetricHistory h(stored);
    // Counting from -5000 in steps of 3, the last value not above -3600 is -3602, and the window
    // reaches 600 seconds back from there.
    EXPECT_EQ(times(h).back(), -3602);
    EXPECT_EQ(times(h).front(), -3602 - 600);
    // The new point is 3602 seconds after the newest stored one, so everything old falls out of
    // the window. The gap is also over a minute, so its rate of 1e6 adds nothing.
    h.append(point(0, 1e6));
    EXPECT_EQ(times(h), (std::vector<double>{0}));
    EXPECT_EQ(h.totalIn, 0);
}

TEST(MetricHistory, SpanOfFewPoints) {
    EXPECT_EQ(MetricHistory().span(), 0);
    EXPECT_EQ(MetricHistory({point(5)}).span(), 0);
    EXPECT_DOUBLE_EQ(MetricHistory({point(5), point(7.5)}).span(), 2.5);
}

TEST(MetricHistory, PointOfASnapshot) {
    SystemMetrics m;
    m.timestamp = base;
    m.cpu.usage = 0.42;
    m.cpu.system = 0.1;
    m.memory.totalBytes = 0;  // counts as 1
    m.memory.usedBytes = 0;

    MetricHistory::Point bare = MetricHistory::point(m, std::nullopt);
    EXPECT_EQ(bare.date, base);
    EXPECT_EQ(bare.cpu, 0.42);
    EXPECT_EQ(bare.memory, 0);
    EXPECT_EQ(bare.cpuSystem, 0.1);
    // Empty optionals such as the temperature are left out, but rates that are simply zero are
    // written.
    EXPECT_EQ(Json::toJson(bare, Json::Form::store),
              "{\"cpu\":0.42,\"cpuSystem\":0.1,\"date\":\"2027-01-15T08:00:00Z\",\"diskRead\":0.0,\"diskWrite\":0.0,"
              "\"memory\":0.0,\"netIn\":0.0,\"netOut\":0.0}");

    m.memory.totalBytes = 400;
    m.memory.usedBytes = 100;
    SensorReport s;
    s.cpuCelsius = 55.5;
    s.networkInBytesPerSec = 1200;
    s.networkOutBytesPerSec = 300;
    s.gpuPercent = 37;
    s.diskReadBytesPerSec = 7;
    s.diskWriteBytesPerSec = 8;
    s.systemWatts = 21.5;
    MetricHistory::Point full = MetricHistory::point(m, s);
    EXPECT_EQ(full.memory, 0.25);
    EXPECT_EQ(full.cpuCelsius, 55.5);
    EXPECT_EQ(full.netIn, 1200);
    EXPECT_EQ(full.netOut, 300);
    EXPECT_EQ(full.gpu, 0.37);
    EXPECT_EQ(full.diskRead, 7);
    EXPECT_EQ(full.diskWrite, 8);
    EXPECT_EQ(full.watts, 21.5);

    MetricHistory h;
    // This form takes only a temperature and an in/out pair, so gpu and watts stay empty. In the
    // next call a missing pair becomes rates of 0, while a missing temperature stays absent.
    h.add(m, 60.0, std::make_pair(10.0, 20.0));
    m.timestamp = at(3);
    h.add(m, std::nullopt, std::nullopt);
    ASSERT_EQ(h.points.size(), 2u);
    EXPECT_EQ(h.points[0].cpuCelsius, 60.0);
    EXPECT_EQ(h.points[0].netIn, 10);
    EXPECT_EQ(h.points[0].netOut, 20);
    EXPECT_FALSE(h.points[0].gpu);
    EXPECT_FALSE(h.points[0].watts);
    EXPECT_EQ(h.points[1].netIn, 0);
    EXPECT_FALSE(h.points[1].cpuCelsius);
}

TEST(MetricHistory, PointsHoldingNumbersThatAreNotFiniteAreIgnored) {
    // Covers a plain field, a rate that feeds the totals and an optional reading. Without the
    // check, the second would make totalIn infinite for good, since later additions cannot bring
    // it back.
    for (auto spoil : std::vector<void (*)(MetricHistory::Point&)>{
             [](MetricHistory::Point& p) { p.cpu = std::nan(""); },
             [](MetricHistory::Point& p) { p.netIn = std::numeric_limits<double>::infinity(); },
             [](MetricHistory::Point& p) { p.watts = std::nan(""); },
         }) {
        MetricHistory h({point(0, 5)});
        MetricHistory::Point p = point(3, 5);
        spoil(p);
        h.append(p);
        EXPECT_EQ(h.points.size(), 1u);
        EXPECT_EQ(h.totalIn, 0);
        EXPECT_TRUE(std::isfinite(h.totalIn));
    }
}

}  // namespace metricHistoryTest
