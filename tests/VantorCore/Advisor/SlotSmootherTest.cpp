/*
 * Feeds timed slot counts to SlotSmoother::add and checks both the value returned and the readings
 * kept. For the first thirty seconds the raw value comes back; after that the result is the
 * smaller of the raw value and the lower median of the last sixty seconds. A drop therefore shows
 * at once, while a rise waits until enough readings support it.
 */
#include "VantorCore/Advisor/SlotSmoother.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace slotSmootherTest {

TEST(SlotSmoother, RawValuesPassForThirtySecondsThenTheMedianHoldsRisesBack) {
    SlotSmoother s;
    const int values[] = {1, 1, 1, 1, 1, 1, 1, 3, 3, 3};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s.add(values[i], 3.0 * i), values[i]) << "at " << 3 * i;
    }
    // Sorted 1×7, 3×4: the lower median is 1.
    EXPECT_EQ(s.add(3, 30), 1);
    EXPECT_EQ(s.readings.size(), 11u);
}

TEST(SlotSmoother, DropsActAtOnceRisesOnlyThroughTheMedian) {
    SlotSmoother drop;
    for (double t : {0.0, 10.0, 20.0}) drop.add(2, t);
    // Sorted 1, 2, 2, 2 has the lower median 2, but the new reading is lower and wins.
    EXPECT_EQ(drop.add(1, 40), 1);

    SlotSmoother rise;
    int slots[] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i) rise.add(slots[i], 10.0 * i);
    // Sorted 1, 1, 2, 3, 3: the median is 2.
    EXPECT_EQ(rise.add(3, 40), 2);
}

TEST(SlotSmoother, AReadingSixtySecondsOldStaysOneOlderGoes) {
    SlotSmoother s;
    s.add(0, 0);
    EXPECT_EQ(s.add(5, 60), 0);  // [0, 5]: the lower median is 0
    EXPECT_EQ(s.readings.size(), 2u);

    SlotSmoother t;
    t.add(0, 0);
    EXPECT_EQ(t.add(5, 60.5), 5);  // only the new reading is left, and it is fresh
    ASSERT_EQ(t.readings.size(), 1u);
    EXPECT_EQ(t.readings.front(), (SlotSmoother::Reading{60.5, 5}));
}

TEST(SlotSmoother, ATimeThatIsNotANumberIsNotRecorded) {
    SlotSmoother s;
    s.add(1, 0);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Had the time been stored, the age of later readings could not be worked out from it.
        EXPECT_EQ(s.add(4, bad), 4);
    }
    EXPECT_EQ(s.readings.size(), 1u);
}

}  // namespace slotSmootherTest
