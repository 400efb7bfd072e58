/*
 * Holds Base64 to one table read in both directions, then to texts that decoding must refuse.
 */
#include "Platform/Base64.hpp"

#include <gtest/gtest.h>

namespace base64Test {

namespace {

TEST(Base64, EncodesAndRefusesWhatIsNotPaddedBase64) {
    struct Case {
        std::string bytes;
        // The explicit length 3 keeps the zero byte, at which a plain literal would end.
        std::string text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xFF\x00\x10", 3), "/wAQ"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encoded(c.bytes), c.text);
        EXPECT_EQ(Base64::decoded(c.text), c.bytes) << c.text;
    }
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zm9v", "Zm9*", "Zm 9v", "====", "Zg=a"})
        EXPECT_FALSE(Base64::decoded(bad)) << bad;
}

}  // namespace

}  // namespace base64Test
