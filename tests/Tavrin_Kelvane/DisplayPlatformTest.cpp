/*
 * Checks which Qt platform is chosen from the environment, using a map in place of the real
 * variables so that the machine's own display has no influence.
 */
#include "Tavrin_Kelvane/Entry/DisplayPlatform.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace displayPlatformTest {
namespace {

// A name missing from the map reads as unset, while an empty value is passed on as an empty
// string, so the two cases can be tested apart.
std::optional<std::string> chosen(const std::map<std::string, std::string>& set) {
    return DisplayPlatform::choose([&](const char* name) -> std::optional<std::string> {
        auto at = set.find(name);
        if (at == set.end()) return std::nullopt;
        return at->second;
    });
}

TEST(DisplayPlatform, OffscreenOnlyWithoutADisplayAndWithoutAChoice) {
    using Vars = std::map<std::string, std::string>;
    EXPECT_EQ(chosen(Vars{}), "offscreen");
    EXPECT_EQ(chosen(Vars{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), "offscreen");
    EXPECT_EQ(chosen(Vars{{"DISPLAY", ":99"}}), std::nullopt);
    EXPECT_EQ(chosen(Vars{{"WAYLAND_DISPLAY", "wayland-0"}}), std::nullopt);
    EXPECT_EQ(chosen(Vars{{"QT_QPA_PLATFORM", "minimal"}}), std::nullopt);
}

}  // namespace
}  // namespace displayPlatformTest
