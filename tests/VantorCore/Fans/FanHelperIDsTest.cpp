/*
 * Checks which status texts count as a current helper: a JSON object whose version is exactly the
 * string 1.8, other fields allowed, while a number, a trailing space or another version is
 * refused.
 */
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <gtest/gtest.h>

namespace fanHelperIDsTest {
namespace {

TEST(FanHelperIDs, IsCurrentOnlyForAnObjectWithThisVersionText) {
    EXPECT_TRUE(FanHelperIDs::isCurrent(R"({"version":"1.8"})"));
    EXPECT_TRUE(FanHelperIDs::isCurrent(
        R"({"fans":[{"id":0,"manual":false,"max":5700,"min":1200,"rpm":1200,"target":0}],"ftst":null,"version":"1.8"})"));
    for (const char* text : {"", "[]", R"({"version":1.8})", R"({"version":"1.8 "})", "{}", R"({"version":"1.7"})",
                             "not json"})
        EXPECT_FALSE(FanHelperIDs::isCurrent(text)) << text;
}

}  // namespace
}  // namespace fanHelperIDsTest
