/*
 * Fixes the four load levels: their raw texts, their ranks from 0 to 3, the order built on those
 * ranks and their JSON form. JSON carries the raw text, so the strict reading of texts in the
 * first test holds for stored values too.
 */
#include "VantorCore/Advisor/LoadLevel.hpp"

#include <gtest/gtest.h>

namespace loadLevelTest {

TEST(LoadLevel, RawTextsAndRanks) {
    struct Case {
        LoadLevel level;
        const char* raw;
        int rank;
    };
    for (const Case& c : {Case{LoadLevel::ok, "ok", 0}, Case{LoadLevel::busy, "busy", 1},
                          Case{LoadLevel::overloaded, "overloaded", 2}, Case{LoadLevel::critical, "critical", 3}}) {
        EXPECT_EQ(rawValue(c.level), c.raw);
        EXPECT_EQ(rank(c.level), c.rank);
        EXPECT_EQ(loadLevel(c.raw), c.level);
    }
    // The text must match exactly; neither case nor surrounding spaces are forgiven.
    for (const char* other : {"Busy", "OK", " ok", "critical ", "", "warning"}) {
        EXPECT_FALSE(loadLevel(other)) << other;
    }
}

TEST(LoadLevel, ComparesByRank) {
    // The order follows the rank and not the text, by which "critical" would sort first.
    EXPECT_LT(LoadLevel::busy, LoadLevel::overloaded);
    EXPECT_GE(LoadLevel::critical, LoadLevel::critical);
    EXPECT_LE(LoadLevel::ok, LoadLevel::ok);
    EXPECT_GT(LoadLevel::critical, LoadLevel::overloaded);
    EXPECT_FALSE(LoadLevel::overloaded < LoadLevel::busy);
    EXPECT_FALSE(LoadLevel::ok > LoadLevel::busy);
}

TEST(LoadLevel, JsonIsTheRawText) {
    EXPECT_EQ(Json::toJson(LoadLevel::overloaded, Json::Form::store), "\"overloaded\"");
    EXPECT_EQ(Json::fromJson<LoadLevel>("\"critical\"", Json::Form::store), LoadLevel::critical);
    EXPECT_FALSE(Json::fromJson<LoadLevel>("\"Busy\"", Json::Form::store));
    // A rank is not accepted in place of the text.
    EXPECT_FALSE(Json::fromJson<LoadLevel>("2", Json::Form::store));
}

}  // namespace loadLevelTest
