/*
 * Runs rateText over a table of rates on both sides of each change of form and compares the text
 * exactly, naming the rate that fails.
 */
#include "Tavrin_Kelvane/MenuBar/RateText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rateTextTest {
namespace {

// The unit follows the unrounded rate: 1048575 / 1024 is about 1023.999, which gives 1024K and not
// 1.0M.
TEST(RateText, WholeMegabytesFromAHundredOneDecimalFromOneKilobytesBelowAndZeroUnderOne) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {
        {150.0 * 1048576, "150M"},
        {104857600, "100M"},
        {104857599, "100.0M"},  // just below a hundred still has its decimal
        {1048576, "1.0M"},
        {1.55 * 1048576, "1.6M"},
        {1048575, "1024K"},
        {5 * 1024, "5K"},
        {1024, "1K"},
        {1023, "0"},
        {500, "0"},
        {0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(rateText(c.rate), c.text) << c.rate;
}

}  // namespace
}  // namespace rateTextTest
