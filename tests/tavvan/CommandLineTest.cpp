/*
 * Pins how command-line words become flags, values and numbers. The first test builds CommandLine
 * objects from word lists whose first entry is the program's path and asks them for the command
 * word, flags and values. The second feeds one table of texts to both the seconds and the count
 * parser, then checks the process-id parser at its limits. Unusable text gives an empty optional.
 */
#include "tavvan/CommandLine.hpp"

#include <gtest/gtest.h>

#include <clocale>

using tavvan::CommandLine;

TEST(CommandLine, FlagsCountAnywhereAndValuesFollowTheirFlag) {
    CommandLine line({"tavvan", "watch", "--interval", "--count", "3", "--json"});
    EXPECT_EQ(line.commandWord(), "watch");
    EXPECT_TRUE(line.hasFlag("--json"));
    EXPECT_TRUE(line.hasFlag("--count"));
    EXPECT_FALSE(line.hasFlag("--Json"));
    // Whatever follows is the value, even another flag.
    EXPECT_EQ(line.argumentAfter("--interval"), "--count");
    // "--count" was just taken as the value of "--interval" and still acts as a flag with a value
    // of its own: reading a value doesn't use up the word.
    EXPECT_EQ(line.argumentAfter("--count"), "3");
    EXPECT_EQ(line.argumentAfter("--json"), std::nullopt);
    EXPECT_EQ(line.argumentAfter("--limit"), std::nullopt);

    // With no command word at all the default is "status"; a word that is present but empty is
    // returned as it stands.
    EXPECT_EQ(CommandLine({"tavvan"}).commandWord(), "status");
    EXPECT_EQ(CommandLine({"tavvan", ""}).commandWord(), "");
    // The program's own path is not an argument word, yet a value may follow it.
    CommandLine self({"--x", "value"});
    EXPECT_FALSE(self.hasFlag("--x"));
    EXPECT_EQ(self.argumentAfter("--x"), "value");
    // When an option is repeated, its first value wins.
    EXPECT_EQ(tavvan::optionValue("--label", {"--label", "a", "--label", "b"}), "a");
}

TEST(CommandLine, NumbersAreReadWholeInTheCLocale) {
    // A comma-decimal locale must not change what parses.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        const char* text;
        std::optional<double> seconds;
        std::optional<std::int64_t> count;
    };
    // Each row holds for both parsers: "3.0" is 3 seconds but no count, since a count takes no
    // fraction or exponent.
    const Case cases[] = {
        {"2", 2.0, 2},          {"0.2", 0.2, std::nullopt}, {"+3", 3.0, 3},       {"-1", -1.0, -1},
        {"1e3", 1000.0, std::nullopt}, {".5", 0.5, std::nullopt}, {"", std::nullopt, std::nullopt},
        {" 2", std::nullopt, std::nullopt}, {"2 ", std::nullopt, std::nullopt}, {"abc", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt}, {"0x10", std::nullopt, std::nullopt}, {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt}, {"1e999", std::nullopt, std::nullopt}, {"+-2", std::nullopt, std::nullopt},
        {"--count", std::nullopt, std::nullopt}, {"3.0", 3.0, std::nullopt}, {"2h", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavvan::parseSeconds(c.text), c.seconds) << c.text;
        EXPECT_EQ(tavvan::parseCount(c.text), c.count) << c.text;
    }
    EXPECT_EQ(tavvan::parsePid("2147483647"), 2147483647);
    // One past the largest 32-bit signed value gives nothing instead of wrapping to a negative id.
    EXPECT_EQ(tavvan::parsePid("2147483648"), std::nullopt);
    EXPECT_EQ(tavvan::parsePid("-2147483648"), -2147483648LL);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
}
