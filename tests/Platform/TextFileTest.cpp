/*
 * Checks the TextFile readers against a table of small file contents, each written to a folder of
 * the test's own, and the text functions on the same contents held in memory. A few direct calls
 * after the table cover other separators, number bases and integer types.
 */
#include "Platform/TextFile.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Pieces = std::vector<std::string_view>;

TEST(TextFile, ReadsTrimsAndSplitsSmallFiles) {
    struct Case {
        std::optional<std::string> content;  // absent: no file
        // Absent only when there is no file; an empty or blank file gives an empty string.
        std::optional<std::string> trimmed;
        // The whole trimmed text has to be a decimal number that fits: "42 kB", "0x10" and twenty
        // nines give nothing.
        std::optional<long long> number;
        // Empty lines are left out, but the blanks within a line stay.
        Pieces lines;
        Pieces words;
        std::string_view afterFirstLine;
    };
    const Case cases[] = {
        {"  42\n", "42", 42, {"  42"}, {"42"}, ""},
        {"-7\r\n", "-7", -7, {"-7\r"}, {"-7\r"}, ""},  // a carriage return is no word separator
        {"42 kB\n", "42 kB", std::nullopt, {"42 kB"}, {"42", "kB"}, ""},
        {"0x10\n", "0x10", std::nullopt, {"0x10"}, {"0x10"}, ""},
        {"99999999999999999999\n", "99999999999999999999", std::nullopt, {"99999999999999999999"}, {"99999999999999999999"}, ""},
        {"head\n\n a\tb \n\nc", "head\n\n a\tb \n\nc", std::nullopt, {"head", " a\tb ", "c"}, {"head", "a", "b", "c"}, "\n a\tb \n\nc"},
        {" \t\r\n", "", std::nullopt, {" \t\r"}, {"\r"}, ""},
        {"", "", std::nullopt, {}, {}, ""},
        {std::nullopt, std::nullopt, std::nullopt, {}, {}, ""},
    };
    TestFolder folder;
    int n = 0;
    for (const Case& c : cases) {
        auto file = folder / ("case" + std::to_string(n++));
        // The name is new for each case, so skipping the write leaves a path where no file exists.
        if (c.content) std::ofstream(file) << *c.content;
        std::string text = c.content.value_or("");
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(TextFile::readTrimmed(file), c.trimmed);
        EXPECT_EQ(TextFile::readWholeNumber(file), c.number);
        EXPECT_EQ(TextFile::lines(text), c.lines);
        EXPECT_EQ(TextFile::words(text), c.words);
        EXPECT_EQ(TextFile::afterFirstLine(text), c.afterFirstLine);
    }

    // The forms some readers ask for: their own blanks and separators, other bases.
    EXPECT_EQ(TextFile::trimmed(" 55000\r\n", " \t\n"), "55000\r");
    EXPECT_EQ(TextFile::words("a\tb  c", " "), (Pieces{"a\tb", "c"}));
    // 1 * 4096 + 15 * 256 + 9 * 16 = 8080. The next value, 0x10000 = 65536, is one more than 16
    // bits hold.
    EXPECT_EQ(TextFile::wholeNumber<std::uint16_t>("1F90", 16), 8080);
    EXPECT_EQ(TextFile::wholeNumber<std::uint16_t>("10000", 16), std::nullopt);
    // wholeNumber takes no leading blank; readWholeNumber accepts "  42" because the text is
    // trimmed first.
    EXPECT_EQ(TextFile::wholeNumber<int>(" 1"), std::nullopt);
}

}  // namespace
