#include "VantorCore/Text/Utf8.hpp"

#include <gtest/gtest.h>

namespace utf8Test {

namespace {

TEST(Utf8, ValidityAndRepairFollowTheUnicodeRules) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    } cases[] = {
        {"plain", true, "plain"},
        {"ü€😀", true, "ü€😀"},
        {"a\xC3", false, "a" + r},                 // cut two-byte sequence
        {"\xE2\x82", false, r},                    // cut three-byte sequence: one replacement
        {"\x82\xAC tail", false, r + r + " tail"},  // continuation bytes without a start
        {"\xC0\xAF", false, r + r},                // overlong
        {"\xED\xA0\x80", false, r + r + r},        // surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
        {"\xFF", false, r},
        // Long runs of ASCII around sequences, at and across every eight-byte boundary.
        {"12345678\xC3", false, "12345678" + r},
        {"1234567\xC3\xBC" "89abcdefgh", true, "1234567\xC3\xBC" "89abcdefgh"},
        {"abcdefghijklmno\xFF", false, "abcdefghijklmno" + r},
        {"abcdefgh\xE2\x82\xACijklmnop\xF0\x9F\x98\x80", true, "abcdefgh\xE2\x82\xACijklmnop\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::isValid(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(Utf8::repaired(c.bytes), c.repaired) << c.bytes;
    }
}

}  // namespace

}  // namespace utf8Test
