/*
 * Checks how processor levels become counts of performance and efficiency cores, how a hybrid
 * processor's two CPU lists become such levels, and that the process shares one result. Levels and
 * the logical core count go in, and the outcome is fitted to that count.
 */
#include "VantorCore/Readings/CoreClusters.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace systemMetricsClustersTest {

namespace {

TEST(CoreClusters, FromPerformanceLevels) {
    struct Case {
        std::vector<CoreClusters::Level> levels;
        int logical;
        CoreClusters clusters;
    };
    const Case cases[] = {
        {{}, 8, {8, 0}},
        {{{"Performance", 6}, {"Efficiency", 4}}, 10, {6, 4}},
        {{{"Efficiency", 1}}, 1, {1, 0}},
        {{{"Performance", 6}, {"efficiency", 4}}, 10, {10, 0}},  // the name must match exactly
        {{{"Efficiency", 8}}, 4, {1, 3}},                         // more than are online
        {{{"Efficiency", 2}, {"Efficiency", 2}}, 8, {4, 4}},
        {{{"Efficiency", -5}}, 4, {4, 0}},
        {{}, 0, {1, 0}},
    };
    // Efficiency cores are summed and negatives count as 0; the rest are performance cores, with
    // at least one kept. So 8 efficiency cores on 4 logical ones give 1 and 3.
    for (const Case& c : cases) EXPECT_EQ(CoreClusters::from(c.levels, c.logical), c.clusters) << c.logical;
}

TEST(CoreClusters, LevelsOfAHybridProcessor) {
    EXPECT_TRUE(CoreClusters::levels({}).empty());
    // The efficiency list comes first, in the argument and in the result.
    auto levels = CoreClusters::levels({{16, 17, 18, 19}, {0, 1, 2, 3, 4, 5, 6, 7}});
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].name, "Efficiency");
    EXPECT_EQ(levels[0].cores, 4);
    EXPECT_EQ(levels[1].name, "Performance");
    EXPECT_EQ(levels[1].cores, 8);
}

TEST(CoreClusters, CurrentIsOneValueForTheWholeProcess) {
    const CoreClusters* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &CoreClusters::current(); });
    std::thread b([&] { seen[1] = &CoreClusters::current(); });
    a.join();
    b.join();
    // Equal addresses mean one shared object, even if both threads ask at once. The joins above
    // must precede this read.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_GE(seen[0]->performance, 1);
    EXPECT_EQ(CoreClusters::efficiencyCpus().size() >= static_cast<size_t>(seen[0]->efficiency), true);
}

}  // namespace

}  // namespace systemMetricsClustersTest
