/*
 * Checks two groups of rules for the menu bar: which stored words and page numbers turn into enum
 * values, and when a metric has a menu-bar item of its own. The second group takes the layout and
 * the comma-separated metric list as arguments, so no stored settings are needed here.
 */
#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace barLayoutTest {
namespace {

TEST(BarLayout, RawValuesAndTheirOnlyReaders) {
    EXPECT_EQ(barLayoutFrom(rawValue(BarLayout::separate)), BarLayout::separate);
    EXPECT_EQ(networkStyleFrom("bars"), NetworkStyle::bars);
    EXPECT_EQ(meterStyleFrom("dials"), MeterStyle::dials);
    // Words must match exactly: neither a capital letter nor the singular of a known word is
    // accepted.
    EXPECT_FALSE(barLayoutFrom("Separate"));
    EXPECT_FALSE(meterStyleFrom("bar"));
    EXPECT_EQ(menuPageFrom(0), MenuPage::load);
    EXPECT_EQ(menuPageFrom(3), MenuPage::log);
    // Pages run from 0 to 3, so 4 and -1 are the nearest numbers outside on either side.
    EXPECT_FALSE(menuPageFrom(4));
    EXPECT_FALSE(menuPageFrom(-1));
}

TEST(BarLayout, ItemsOfTheirOwnOnlyInTheSeparateLayoutForListedMetrics) {
    EXPECT_FALSE(isMetricInserted(BarMetric::cpu, BarLayout::together, "cpu"));
    EXPECT_TRUE(isMetricInserted(BarMetric::cpu, BarLayout::separate, "cpu"));
    EXPECT_TRUE(isMetricInserted(BarMetric::memory, BarLayout::separate, "memory,cpu"));
    EXPECT_FALSE(isMetricInserted(BarMetric::disk, BarLayout::separate, "memory,cpu,nonsense"));

    // The owner drags the memory item out: the setting drops it.
    EXPECT_EQ(afterMetricInserted(BarMetric::memory, false, BarLayout::separate, "memory,cpu"), "cpu");
    // An insertion, an unlisted metric, or the together layout change nothing.
    EXPECT_EQ(afterMetricInserted(BarMetric::memory, true, BarLayout::separate, "memory,cpu"), std::nullopt);
    // An empty optional means there is nothing to write back.
    EXPECT_EQ(afterMetricInserted(BarMetric::disk, false, BarLayout::separate, "memory,cpu"), std::nullopt);
    EXPECT_EQ(afterMetricInserted(BarMetric::disk, true, BarLayout::separate, "cpu"), std::nullopt);
    EXPECT_EQ(afterMetricInserted(BarMetric::cpu, false, BarLayout::together, "cpu"), std::nullopt);
}

}  // namespace
}  // namespace barLayoutTest
