#include "VantorCore/Power/UPSMeterPoller.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

namespace upsMeterPollerTest {
namespace {

using UPSMeter::Poller;
using UPSMeter::Reading;

const Reading good{250, true, 30, 900};

// A UPS whose reads the test scripts: each read notes when it started, gives `answer`
// and takes `takes` seconds of the test's uptime.
struct ScriptedUps {
    std::atomic<double> uptime{0};
    std::atomic<double> takes{0.2};
    std::optional<Reading> answer = good;
    std::vector<double> starts;  // written by the poller's queue, read after waitForReads()

    Poller::ReadFunction read() {
        return [this] {
            starts.push_back(uptime);
            uptime = uptime + takes;
            return answer;
        };
    }
    std::function<double()> clock() {
        return [this] { return uptime.load(); };
    }
};

// Asks every `step` seconds from `from` up to `to`, waiting for each read to end.
void askEvery(Poller& poller, ScriptedUps& ups, double from, double to, double step = 3) {
    for (double t = from; t <= to; t += step) {
        ups.uptime = t;
        poller.latest(true, t);
        poller.waitForReads();
    }
}

TEST(UPSMeterPoller, SettlesForTenSecondsThenReadsEveryTenWhileReadsSucceed) {
    ScriptedUps ups;
    Poller poller(ups.read(), ups.clock());
    for (double t : {0.0, 3.0, 6.0, 9.0}) EXPECT_EQ(poller.latest(true, t), std::nullopt) << t;
    poller.waitForReads();
    EXPECT_TRUE(ups.starts.empty());
    // Present for 12 s: the first read starts; until it ends the answer is absent.
    ups.uptime = 12;
    EXPECT_EQ(poller.latest(true, 12), std::nullopt);
    poller.waitForReads();
    EXPECT_EQ(poller.latest(true, 15), good);
    askEvery(poller, ups, 18, 45);
    EXPECT_EQ(ups.starts, (std::vector<double>{12, 24, 36}));
}

TEST(UPSMeterPoller, BacksOffAfterThreeFourAndFiveEmptyReadsAndOneGoodReadReturnsItToTen) {
    ScriptedUps ups;
    ups.answer = std::nullopt;
    Poller poller(ups.read(), ups.clock());
    askEvery(poller, ups, 0, 1600);
    // Empty reads at 12, 24, 36 (three failures: 30 s), 66 (four: 120 s), 186 (five or
    // more: 600 s), 786, 1386.
    EXPECT_EQ(ups.starts, (std::vector<double>{12, 24, 36, 66, 186, 786, 1386}));

    ups.answer = good;
    ups.starts.clear();
    askEvery(poller, ups, 1989, 2020);
    EXPECT_EQ(ups.starts, (std::vector<double>{1989, 2001, 2013}));
    EXPECT_EQ(poller.latest(true, 2021), good);
}

TEST(UPSMeterPoller, AReadOfMoreThanThreeSecondsIsDroppedAsAFailure) {
    ScriptedUps ups;
    ups.takes = 3.5;
    Poller poller(ups.read(), ups.clock());
    askEvery(poller, ups, 0, 12);
    EXPECT_EQ(ups.starts, (std::vector<double>{12}));
    EXPECT_EQ(poller.latest(true, 16), std::nullopt);
    // Slow reads count like empty ones: after three the gap is 30 s, after four 120 s.
    ups.starts.clear();
    askEvery(poller, ups, 22, 181, 1);
    EXPECT_EQ(ups.starts, (std::vector<double>{22, 32, 62}));
    // 3 s is still in time.
    ups.takes = 3;
    askEvery(poller, ups, 182, 182);
    EXPECT_EQ(poller.latest(true, 186), good);
}

TEST(UPSMeterPoller, AUpsThatGoesAwayDuringAReadLeavesNoTrace) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads{0};
    Poller poller(
        [&]() -> std::optional<Reading> {
            ++reads;
            released.wait();
            return good;
        },
        [] { return 100.0; });
    poller.latest(true, 0);
    EXPECT_EQ(poller.latest(true, 10), std::nullopt);  // the read starts and waits
    EXPECT_EQ(poller.latest(false, 11), std::nullopt);
    release.set_value();
    poller.waitForReads();
    // The read's good result was not kept, and no failure was counted: back present, the
    // poller settles again and then reads every 10 s.
    EXPECT_EQ(poller.latest(true, 12), std::nullopt);
    EXPECT_EQ(reads, 1);
    poller.latest(true, 22);
    poller.waitForReads();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(poller.latest(true, 23), good);
}

TEST(UPSMeterPoller, AHangingReadLeavesNoOldValueStandingAndNoSecondRead) {
    ScriptedUps ups;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads{0};
    Poller poller(ups.read(), ups.clock());
    askEvery(poller, ups, 0, 12);
    EXPECT_EQ(poller.latest(true, 13), good);
    poller.setRead([&]() -> std::optional<Reading> {
        ++reads;
        released.wait();
        return good;
    });
    EXPECT_EQ(poller.latest(true, 22), good);  // starts the read that hangs
    EXPECT_EQ(poller.latest(true, 52), good);  // 30 s: still standing
    EXPECT_EQ(poller.latest(true, 53), std::nullopt);
    EXPECT_EQ(poller.latest(true, 200), std::nullopt);
    release.set_value();
    poller.waitForReads();
    EXPECT_EQ(reads, 1);
}

TEST(UPSMeterPoller, RetryGaps) {
    const std::pair<int, double> gaps[] = {{0, 10}, {2, 10}, {3, 30}, {4, 120}, {5, 600}, {40, 600}};
    for (auto [failures, gap] : gaps) EXPECT_EQ(Poller::retryGap(failures), gap) << failures;
}

}  // namespace
}  // namespace upsMeterPollerTest
