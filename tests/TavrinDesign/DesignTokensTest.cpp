// The product list and the reading sizes of the design tokens.

#include "TavrinDesign/DesignTokens.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using namespace TavrinDesign;
using namespace TavrinDesign::TavrinTokens;

TEST(DesignTokens, AppsAreMadeFromTheirRawValues) {
    EXPECT_EQ(appFromRawValue("kelvane"), App::kelvane);
    EXPECT_EQ(rawValue(App::kelvane), "kelvane");
    // The match is by exact spelling: a capital K or an empty string gives no app, not a default
    // one.
    EXPECT_EQ(appFromRawValue("Kelvane"), std::nullopt);
    EXPECT_EQ(appFromRawValue(""), std::nullopt);
    // Asserted, not expected, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(allApps().size(), 1U);
    EXPECT_EQ(allApps().front(), App::kelvane);
    // Two equal values go in and one stays, which needs a hash for App that agrees with its
    // equality.
    const std::unordered_set<App> hashed{App::kelvane, App::kelvane};
    EXPECT_EQ(hashed.size(), 1U);
}

TEST(DesignTokens, ReadingSizesHaveTheirPointsAndTextStyles) {
    struct Case {
        Reading size;
        double points;
        TextStyle style;
    };
    const Case cases[] = {
        {Reading::xl, 64, TextStyle::largeTitle},
        {Reading::l, 44, TextStyle::largeTitle},
        {Reading::m, 30, TextStyle::title},
        {Reading::s, 20, TextStyle::title3},
    };
    for (const auto& c : cases) {
        // Exact comparison is fine here: whole numbers this small have no rounding in a double.
        EXPECT_EQ(points(c.size), c.points);
        EXPECT_EQ(textStyle(c.size), c.style);
    }
}

}  // namespace
