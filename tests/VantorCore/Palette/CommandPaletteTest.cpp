// The palettes' shared ranking: the fuzzy score, usage weights, the order of entries, and
// the usage store.

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Palette/CommandPalette.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace commandPaletteTest {
namespace {

using namespace CommandPalette;
using namespace std::chrono_literals;

const Date now = Date(std::chrono::seconds(1'800'000'000));
constexpr auto day = std::chrono::seconds(86400);

TEST(CommandPalette, ScoresFavourWordStartsAndRunsOfLetters) {
    const struct {
        const char* query;
        const char* candidate;
        std::optional<int> score;
    } cases[] = {
        {"gs", "Git status", 17},  // 9 + 9 − 10/8
        {"gs", "settings", 6},     // 1 + (1 + 5) − 8/8
        {"SSD", "SSD", 21},        // 9 + 6 + 6 − 0
        {"ssd", "SSD", 21},
        {"ЁЖ", "ёжик", 15},        // case folded: 9 + 6 − 0
        {"cafe", "Café au lait", 26},  // 9 + 6 + 6 + 6 − 12/8
        {"é", "e", 9},
        {"", "anything", 0},
        {"   ", "anything", 0},
        {"s d", "SSD", 10},        // white space leaves the query: "sd" = 9 + 1, d after the second s
        {"xyz", "Git status", std::nullopt},
        {"ts", "st", std::nullopt},  // in order only
        {"a", "1a", 1},              // after a digit: inside a word
        {"a", "-a", 9},              // after a dash: a word start
        {"e\u0301", "é", 9},         // a decomposed accent folds as the composed one does
        {"🇫", "🇫🇷", std::nullopt},    // a flag is one character, never half of it
    };
    for (const auto& c : cases) EXPECT_EQ(score(c.query, c.candidate), c.score) << c.query << " / " << c.candidate;
}

TEST(CommandPalette, WeightsHalveEverySevenDaysAndTheFutureCountsAsNow) {
    EXPECT_EQ(weight(std::nullopt, now), 0);
    EXPECT_DOUBLE_EQ(weight(Usage{10, now - 7 * day}, now), 5);
    EXPECT_DOUBLE_EQ(weight(Usage{5, now}, now), 5);
    EXPECT_DOUBLE_EQ(weight(Usage{4, now - 14 * day}, now), 1);
    EXPECT_DOUBLE_EQ(weight(Usage{3, now + 30 * day}, now), 3);
}

const std::vector<Entry> entries{
    {"settings", "settings", ""},
    {"git", "Git status", ""},
    {"move", "Внешний диск", "раздел, перенести, SSD, внешний"},
    {"guide", "Инструкция", "помощь, справка"},
};

TEST(CommandPalette, RanksByMatchThenUsageKeepingTheGivenOrderOnTies) {
    // Empty query: weight alone, entries without records in their given order after.
    EXPECT_EQ(rank(entries, "", {{"guide", {1, now}}}, now), (std::vector<std::string>{"guide", "settings", "git", "move"}));
    // Word starts outrank matches inside words.
    EXPECT_EQ(rank(entries, "gs", {}, now), (std::vector<std::string>{"git", "settings"}));
    // A keyword match: 21 − 12, and the only entry that matches.
    EXPECT_EQ(rank(entries, "SSD", {}, now), std::vector<std::string>{"move"});
    // Spaces only: every entry, by 2 × min(weight, 5): weights above 5 tie.
    EXPECT_EQ(rank(entries, "  ", {{"move", {40, now}}, {"guide", {6, now}}, {"git", {1, now}}}, now),
              (std::vector<std::string>{"move", "guide", "git", "settings"}));
    // Usage lifts a weaker match, by at most 10: "st" scores 14 on "Git status" and 9 on
    // "settings"; used 5 times now, "settings" comes first at 19; "gs" (17 against 6) stays.
    EXPECT_EQ(rank(entries, "st", {}, now), (std::vector<std::string>{"git", "settings"}));
    EXPECT_EQ(rank(entries, "st", {{"settings", {5, now}}}, now), (std::vector<std::string>{"settings", "git"}));
    EXPECT_EQ(rank(entries, "gs", {{"settings", {50, now}}}, now), (std::vector<std::string>{"git", "settings"}));
    // The title's score counts even when a keyword would score more.
    const std::vector<Entry> titled{{"a", "xsxsxd", "ssd"}, {"b", "other", "ssd"}};
    EXPECT_EQ(rank(titled, "ssd", {}, now), (std::vector<std::string>{"b", "a"}));
}

TEST(CommandPalette, PreparedEntriesRankAsPlainOnesDo) {
    std::vector<Prepared> prepared;
    for (const Entry& e : entries) prepared.push_back(prepare(e));
    for (const char* query : {"", "gs", "SSD", "пом", "zz", "и"})
        EXPECT_EQ(rank(prepared, query, {}, now), rank(entries, query, {}, now)) << query;
}

TEST(CommandPalette, TheUsageStoreCountsRunsAndReadsDamageAsEmpty) {
    std::optional<UserDefaults> defaults = UserDefaults::open("com.example.palette");
    ASSERT_TRUE(defaults);
    constexpr std::string_view key = "vantorPaletteUsage";
    EXPECT_TRUE(loadUsage(*defaults, key).empty());
    recordUse(*defaults, key, "guide", now - day);
    recordUse(*defaults, key, "tour", now - day);
    recordUse(*defaults, key, "guide", now);
    const UsageMap usage = loadUsage(*defaults, key);
    EXPECT_EQ(usage, (UsageMap{{"guide", {2, now}}, {"tour", {1, now - day}}}));
    // Dates in seconds since 2001, counts as whole numbers.
    EXPECT_EQ(defaults->data(key)->bytes, R"({"guide":{"count":2,"last":821692800.0},"tour":{"count":1,"last":821606400.0}})");
    for (const std::string damaged : {"", "[]", "{\"guide\":{\"count\":1}}", "{\"x\":{\"count\":\"1\",\"last\":0}}", "\xff"}) {
        defaults->set(key, DefaultsData{damaged});
        EXPECT_TRUE(loadUsage(*defaults, key).empty()) << damaged;
    }
    defaults->set(key, std::string("text, not data"));
    EXPECT_TRUE(loadUsage(*defaults, key).empty());
    recordUse(*defaults, key, "guide", now);
    EXPECT_EQ(loadUsage(*defaults, key), (UsageMap{{"guide", {1, now}}}));
}

}  // namespace
}  // namespace commandPaletteTest
