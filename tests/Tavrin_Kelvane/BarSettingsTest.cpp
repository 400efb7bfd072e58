/*
 * Checks how the menu-bar settings are read from a defaults store. Each test opens the store in a
 * temporary folder, writes values under the setting keys and compares the struct read back.
 */
#include "TestFolder.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSettings.hpp"

#include <gtest/gtest.h>

namespace barSettingsTest {
namespace {

constexpr std::string_view domain = "com.plorva.TavrinVantor";

TEST(BarSettings, ReadsTheFourSettingsWithTheirDefaults) {
    TestFolder folder;
    std::optional<UserDefaults> defaults = UserDefaults::open(domain, folder.path());
    ASSERT_TRUE(defaults);
    // Nothing has been set yet, so this pins the default of each setting.
    EXPECT_EQ(readBarSettings(*defaults), (BarSettings{"cpu", BarLayout::together, NetworkStyle::numbers, false}));

    defaults->set("barMetrics", std::string("memory,cpu"));
    defaults->set("barLayout", std::string("separate"));
    defaults->set("barNetworkStyle", std::string("bars"));
    defaults->set("barCharts", true);
    EXPECT_EQ(readBarSettings(*defaults), (BarSettings{"memory,cpu", BarLayout::separate, NetworkStyle::bars, true}));
}

TEST(BarSettings, AValueOfAnotherKindOrAnUnknownStyleKeepsTheDefault) {
    TestFolder folder;
    std::optional<UserDefaults> defaults = UserDefaults::open(domain, folder.path());
    ASSERT_TRUE(defaults);
    // Two kinds of bad value are mixed here: a number for the metrics and the text "true" for a
    // flag are of the wrong type, while the layout and style are strings with unknown words.
    defaults->set("barMetrics", std::int64_t{3});
    defaults->set("barLayout", std::string("Separate"));
    defaults->set("barNetworkStyle", std::string("graph"));
    defaults->set("barCharts", std::string("true"));
    EXPECT_EQ(readBarSettings(*defaults), BarSettings{});

    defaults->set("barMetrics", std::string(""));  // an empty choice is a choice
    // The default "cpu" must not replace an empty string that was stored.
    EXPECT_EQ(readBarSettings(*defaults).metrics, "");
}

}  // namespace
}  // namespace barSettingsTest
