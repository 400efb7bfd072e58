/*
 * Measures and cuts UTF-8 strings in UTF-16 code units, where a character above U+FFFF takes two
 * units and an ill-formed sequence counts as one U+FFFD.
 */
#include "VantorCore/Text/Utf16.hpp"

#include <gtest/gtest.h>

namespace utf16Test {
namespace {

TEST(Utf16, CountsCodeUnits) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"", 0}, {"abc", 3}, {"я", 1}, {"€", 1}, {"🙂", 2}, {"a🙂b", 4}, {"\xFF", 1}, {"\xE2\x82", 1},
    };
    for (const auto& [text, units] : cases) EXPECT_EQ(Utf16::length(text), units) << text;
}

TEST(Utf16, SlicesByCodeUnits) {
    const std::string text = "a🙂b";  // units: a, high, low, b
    struct Case {
        std::size_t start, count;
        std::string expected;
    };
    // Half a surrogate pair comes out as U+FFFD. A count past the end stops there, and a start
    // past it gives nothing.
    const std::vector<Case> cases{
        {0, 4, text}, {1, 2, "🙂"}, {0, 2, "a\uFFFD"}, {2, 2, "\uFFFDb"}, {2, 1, "\uFFFD"},
        {3, 9, "b"},  {4, 1, ""},   {9, 1, ""},         {0, SIZE_MAX, text},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf16::slice(text, c.start, c.count), c.expected) << c.start << "+" << c.count;
    EXPECT_EQ(Utf16::slice("x\xFFy", 1, 1), "\uFFFD");
}

}  // namespace
}  // namespace utf16Test
