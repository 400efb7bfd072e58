/*
 * Checks that the traffic history keeps a sliding window of in and out rates, where new readings
 * enter at the back and the oldest leave at the front.
 */
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"

#include <gtest/gtest.h>

namespace trafficHistoryTest {
namespace {

SensorReport rates(double in, double out) {
    SensorReport r;
    r.networkInBytesPerSec = in;
    r.networkOutBytesPerSec = out;
    return r;
}

TEST(TrafficHistory, KeepsTheLastFourteenSamplesOldestFirst) {
    TrafficHistory history;
    history.add(std::nullopt);
    EXPECT_TRUE(history.samples.empty());
    // Readings 1 to 6 fall out, leaving 7 to 20; the offset of 100 would reveal swapped
    // directions.
    for (int i = 1; i <= 20; ++i) history.add(rates(i, 100 + i));
    ASSERT_EQ(history.samples.size(), 14u);
    EXPECT_EQ(history.samples.front(), (TrafficHistory::Sample{7, 107}));
    EXPECT_EQ(history.samples.back(), (TrafficHistory::Sample{20, 120}));
    const TrafficHistory before = history;
    history.add(std::nullopt);  // a sample without sensors changes nothing
    EXPECT_EQ(history, before);
}

}  // namespace
}  // namespace trafficHistoryTest
