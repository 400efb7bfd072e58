/*
 * Runs regular expressions over UTF-8 text and checks the matched text, optional groups, repaired
 * input, a search with a time limit and the error for a bad pattern.
 */
#include "VantorCore/Text/Pattern.hpp"

#include <gtest/gtest.h>

namespace patternTest {

namespace {

TEST(Pattern, LiteralMatchesEveryAsciiCharacterAsItself) {
    std::string all;
    // NUL is left out. The anchors make the match fail if one escaped character is read as syntax.
    for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
    all += "é漢";
    const Text::Pattern exact("^" + Text::Pattern::literal(all) + "$");
    EXPECT_TRUE(exact.foundIn(all));
    EXPECT_FALSE(exact.foundIn(all.substr(1)));
}

TEST(Pattern, GroupsThatTookNoPartAreAbsent) {
    // The text is searched from the left, so "b" is found first and fills only the second group.
    const auto found = Text::Pattern("(a)|(b)").matches("ba");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "b");
    EXPECT_EQ(found[0].groups, (std::vector<std::optional<std::string>>{std::nullopt, "b"}));
    EXPECT_EQ(found[1].groups, (std::vector<std::optional<std::string>>{"a", std::nullopt}));
}

TEST(Pattern, IllFormedInputReadsAsReplacementCharacter) {
    const auto found = Text::Pattern("x.y").matches("x\xffy");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "x\xEF\xBF\xBDy");
}

TEST(Pattern, AFinderSearchesTextAfterTextAndATimeOutSpoilsNoLaterSearch) {
    Text::Pattern pattern("(a+)+$");
    Text::Pattern::Finder finder(pattern, 50);
    EXPECT_TRUE(finder.foundIn("aaa"));
    EXPECT_FALSE(finder.foundIn(std::string(30000, 'a') + "b"));  // runs out of time
    // The same finder must still work after the time-out; the last "a" matches.
    EXPECT_TRUE(finder.foundIn("ba"));
    EXPECT_FALSE(finder.foundIn(""));
}

TEST(Pattern, ABadPatternThrows) { EXPECT_THROW(Text::Pattern("(unclosed"), Text::PatternError); }

}  // namespace

}  // namespace patternTest
