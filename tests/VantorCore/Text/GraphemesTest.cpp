#include "VantorCore/Text/Graphemes.hpp"

#include <gtest/gtest.h>

namespace graphemesTest {

TEST(Graphemes, CutsAfterTheLimitOfUserPerceivedCharacters) {
    const std::string a160(160, 'a');
    EXPECT_EQ(Text::shortened(a160, 160, "…"), a160);
    EXPECT_EQ(Text::shortened(a160 + "b", 160, "…"), a160 + "…");
    EXPECT_EQ(Text::shortened("", 160, "…"), "");

    // "é" as e + combining accent, a family emoji of seven code points and a flag are
    // one character each; a CR LF pair is one too.
    const std::string e = "e\xCC\x81";
    const std::string family = "👨‍👩‍👧‍👦";
    const std::string flag = "🇩🇪";
    EXPECT_EQ(Text::shortened(e + family + flag + "x", 3, "…"), e + family + flag + "…");
    EXPECT_EQ(Text::shortened(e + family + flag, 3, "…"), e + family + flag);
    EXPECT_EQ(Text::shortened("ab\r\ncd", 3, "…"), "ab\r\n…");
    // ASCII up to the cut, then a mark that joins the last letter kept, or CR LF at the cut.
    EXPECT_EQ(Text::shortened("abc\u0301d", 3, "…"), "abc\u0301…");
    EXPECT_EQ(Text::shortened("abc\u0301", 3, "…"), "abc\u0301");
    EXPECT_EQ(Text::shortened("abc\r\nd", 4, "…"), "abc\r\n…");
    EXPECT_EQ(Text::shortened("abcd", 3, "…"), "abc…");

    // 160 Cyrillic letters take 320 bytes and still fit.
    std::string cyrillic;
    for (int i = 0; i < 160; ++i) cyrillic += "я";
    EXPECT_EQ(Text::shortened(cyrillic, 160, "…"), cyrillic);
    EXPECT_EQ(Text::shortened(cyrillic + "я", 160, "…"), cyrillic + "…");
}

TEST(Graphemes, FitsTextToAColumnWidth) {
    const std::string e = "e\xCC\x81";
    struct Case {
        std::string text;
        std::string fitted;
    };
    const Case cases[] = {
        {"", "     "},        {"owner", "owner"},       {"vantor", "vanto"},
        {"ai", "ai   "},      {e + "t", e + "t   "},   {"яяяяяя", "яяяяя"},
        {"abcd", "abcd "},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::fitted(c.text, 5), c.fitted) << c.text;
    EXPECT_EQ(Text::fitted("done", 7), "done   ");
}

TEST(Graphemes, DropsTheLastCluster) {
    const std::string e = "e\xCC\x81";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"abc", "ab"}, {"a" + e, "a"}, {"x👨‍👩‍👧‍👦", "x"}, {"ab\r\n", "ab"}, {"я", ""}, {"", ""}, {"a\xFF", "a"},
    };
    for (const auto& [text, kept] : cases) EXPECT_EQ(Text::withoutLastCluster(text), kept) << text;
}

// Mostly ASCII texts, cut at every limit, agree with their clusters as the break iterator
// finds them: an accent or joiner just after the cut keeps the letter before it, and a
// CR LF pair stays one.
TEST(Graphemes, PlainTextCutsAgreeWithTheClusters) {
    const std::string texts[] = {
        "make -j8 all",      "ab\r\ncd",         "abc\xCC\x81" "def",  "ab\xE2\x80\x8D" "c",
        "line\nnext\rend",  "\r\n\r\n",          "x\ty\x01z",          "aaaa\xFF",
    };
    for (const std::string& text : texts) {
        const std::vector<std::string_view> found = Text::clusters(text);
        for (std::size_t limit = 0; limit <= found.size() + 1; ++limit) {
            std::string kept;
            for (std::size_t i = 0; i < limit && i < found.size(); ++i) kept += found[i];
            const std::string expected = limit < found.size() ? kept + "…" : text;
            EXPECT_EQ(Text::shortened(text, limit, "…"), expected)
                << text << " at " << limit;
            // A width of none leaves the text as it is.
            std::string column = limit == 0 ? text : kept;
            if (found.size() < limit) column.append(limit - found.size(), ' ');
            EXPECT_EQ(Text::fitted(text, limit), column)
                << text << " at " << limit;
        }
    }
}

}  // namespace graphemesTest
