#include "VantorCore/Text/SizeText.hpp"

#include <gtest/gtest.h>

namespace sizeTextTest {

namespace {

using Text::Rounding;

TEST(SizeText, MegabytesBelowAGigabyteAndNoSizeThatIsThereReadsAsNothing) {
    constexpr std::int64_t mib = 1 << 20;
    constexpr std::int64_t gib = std::int64_t{1} << 30;
    struct Case {
        std::int64_t bytes;
        Rounding rounding;
        const char* text;
    } cases[] = {
        {0, Rounding::nearest, "0 MB"},
        {-5, Rounding::up, "0 MB"},
        {1, Rounding::nearest, "< 0.1 MB"},
        {1, Rounding::down, "< 0.1 MB"},
        {1, Rounding::up, "0.1 MB"},
        {mib * 34 / 10, Rounding::nearest, "3.4 MB"},
        {10 * mib - 1, Rounding::nearest, "10.0 MB"},
        {60 * mib, Rounding::nearest, "60 MB"},
        {gib / 10, Rounding::nearest, "102 MB"},
        // What a move needs at the least, rounded up; and a gigabyte less one byte.
        {1'000'000'000, Rounding::up, "954 MB"},
        {1'000'000'000, Rounding::down, "953 MB"},
        {gib - 1, Rounding::down, "1023 MB"},
        {gib, Rounding::nearest, "1.0 GB"},
        // Just under and just over 1.1 GB: counted in whole bytes, not in floating point.
        {gib * 11 / 10, Rounding::down, "1.0 GB"},
        {gib * 11 / 10, Rounding::up, "1.1 GB"},
        {gib * 11 / 10 + 1, Rounding::down, "1.1 GB"},
        {gib + gib / 2, Rounding::nearest, "1.5 GB"},
        {2'000'040'000, Rounding::up, "1.9 GB"},
        {2'000'040'000, Rounding::down, "1.8 GB"},
        {123456 * gib, Rounding::nearest, "123456.0 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::sizeText(c.bytes, c.rounding), c.text) << c.bytes;
}

}  // namespace

}  // namespace sizeTextTest
