#include "VantorCore/Text/AsciiCase.hpp"

#include <gtest/gtest.h>

namespace asciiCaseTest {

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(Text::upperASCII("ab-12cd-éz"), "AB-12CD-éZ");
    EXPECT_EQ(Text::lowerASCII("AB-12CD-ÉZ"), "ab-12cd-Éz");
    EXPECT_EQ(Text::upperASCII(""), "");
}

}  // namespace asciiCaseTest
