/*
 * Checks two pure calculations: a height that does not shrink while it is held, with a cache the
 * caller owns, and a scroll offset that keeps the caret's line in view.
 */
#include "TermCore/Text/TypingView.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace typingViewTest {
namespace {

TEST(TypingView, StableHeightKeepsTheTallestWhileHeld) {
    std::map<double, double> cache;
    EXPECT_EQ(TypingView::stableHeight(false, cache, 300.4, 40), 40);
    EXPECT_EQ(cache, (std::map<double, double>{{300, 40}}));
    // 299.6 rounds to the key 300, so the stored 40 is found and the larger of 40 and 30 wins.
    EXPECT_EQ(TypingView::stableHeight(true, cache, 299.6, 30), 40);
    EXPECT_EQ(TypingView::stableHeight(true, cache, 299.6, 50), 50);
    EXPECT_EQ(TypingView::stableHeight(true, cache, 310, 30), 30) << "no height under that key";
    EXPECT_EQ(cache.size(), 1u) << "holding stores nothing";
    EXPECT_EQ(TypingView::stableHeight(false, cache, 300.5, 20), 20);
    EXPECT_EQ(cache.at(301), 20) << "halves round away from zero";
    EXPECT_EQ(TypingView::stableHeight(false, cache, 300, 0), 0);
    EXPECT_EQ(TypingView::stableHeight(false, cache, 300, -3), -3);
    // NaN equals nothing, itself included, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(TypingView::stableHeight(false, cache, 300, std::nan(""))));
    EXPECT_EQ(TypingView::stableHeight(false, cache, std::nan(""), 10), 10);
    EXPECT_EQ(TypingView::stableHeight(false, cache, std::numeric_limits<double>::infinity(), 10), 10);
    EXPECT_EQ(cache.size(), 2u) << "nothing stored for those";
    EXPECT_EQ(TypingView::limit, 120.0);
}

TEST(TypingView, ScrollOffsetKeepsTheCaretLineVisible) {
    struct Case {
        double caretY, lineHeight, viewport, content, current, expected;
    };
    // The largest offset is content less viewport, here 500 - 100 = 400. A caret at 200 gives 200
    // + 20 - 100 = 120, and one at 40 gives 40 - 20 = 20. At 450 the result is 400, not the 370
    // that aligning the line's bottom would give. Short or NaN content leaves no room to scroll,
    // so the offset is 0.
    const std::vector<Case> cases{
        {200, 20, 100, 500, 50, 120},  // below: its bottom at the viewport's bottom
        {40, 20, 100, 500, 50, 20},    // above: one more line shown
        {60, 20, 100, 500, 50, 50},    // inside: unchanged
        {450, 20, 100, 500, 50, 400},  // at or past the largest offset
        {10, 20, 100, 500, 50, 0},     // above, limited to 0
        {30, 120, 100, 500, 50, 30},   // a line taller than the viewport: the caret's top
        {600, 120, 100, 500, 50, 400},
        {5, 20, 100, 50, 0, 0},        // content shorter than the viewport
        {5, 20, 100, std::nan(""), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypingView::scrollOffset(c.caretY, c.lineHeight, c.viewport, c.content, c.current), c.expected)
            << c.caretY << " " << c.lineHeight;
}

}  // namespace
}  // namespace typingViewTest
