/*
 * Checks the symbols drawn in the menu bar: each name that can be shown must give a path that is
 * not empty, stays within its box and differs from the others. The names are collected from the
 * same functions that choose them.
 */
#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace barSymbolsTest {
namespace {

// Every symbol a menu-bar item can show.
std::vector<std::string> shownSymbols() {
    // The chip is added by hand because symbol() has none for cpu, and the loop over the metrics
    // would miss it.
    std::vector<std::string> names = {std::string(BarSymbols::cpu)};
    for (auto level : {std::optional<LoadLevel>(), std::optional(LoadLevel::ok), std::optional(LoadLevel::busy),
                       std::optional(LoadLevel::overloaded), std::optional(LoadLevel::critical)})
        names.emplace_back(gaugeSymbol(level));
    for (BarMetric metric : allBarMetrics) {
        if (auto name = symbol(metric)) names.emplace_back(*name);
    }
    return names;
}

TEST(BarSymbols, EverySymbolShownIsDrawnInsideItsBoxAndLooksLikeNoOther) {
    // The box is away from the origin, so a path that ignored its position would fall outside.
    const QRectF box(3, 5, 16, 16);
    const std::vector<std::string> names = shownSymbols();
    // One chip, five gauge states and seven metric symbols. A new metric or load level changes
    // this count.
    ASSERT_EQ(names.size(), 13u);
    std::vector<QPainterPath> paths;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QPainterPath path = BarSymbols::path(name, box);
        EXPECT_FALSE(path.isEmpty());
        // Outlines may reach a thirtieth past the edge, as the design's triangle does.
        EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(path.boundingRect()));
        // Comparing with the earlier paths only still covers each pair once.
        for (const QPainterPath& other : paths) EXPECT_NE(path, other);
        paths.push_back(path);
    }
    // The beginning of a known name is not enough; an unknown name gives an empty path.
    EXPECT_TRUE(BarSymbols::path("gauge", box).isEmpty());
    EXPECT_TRUE(BarSymbols::path("", box).isEmpty());
}

TEST(BarSymbols, TheGaugeFollowsTheLoadLevel) {
    // No load level yet has a symbol of its own, distinct from the one for ok.
    EXPECT_EQ(gaugeSymbol(std::nullopt), "gauge.with.dots.needle.0percent");
    EXPECT_EQ(gaugeSymbol(LoadLevel::ok), "gauge.with.dots.needle.33percent");
    EXPECT_EQ(gaugeSymbol(LoadLevel::busy), "gauge.with.dots.needle.50percent");
    EXPECT_EQ(gaugeSymbol(LoadLevel::overloaded), "gauge.with.dots.needle.67percent");
    EXPECT_EQ(gaugeSymbol(LoadLevel::critical), "exclamationmark.triangle.fill");
}

}  // namespace
}  // namespace barSymbolsTest
