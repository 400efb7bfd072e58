#include "Tavrin_Kelvane/Guard/GuardSettings.hpp"

#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

#include <gtest/gtest.h>

namespace guardSettingsTest {
namespace {

struct Case {
    const char* what;
    std::optional<DefaultsValue> stored;  // under both switch keys; absent: not stored
    bool on;
};

}  // namespace

TEST(GuardSettings, ASwitchIsOffOnlyWhenStoredAsTheFlagFalse) {
    const std::vector<Case> cases = {
        {"absent", std::nullopt, true},
        {"true", DefaultsValue(true), true},
        {"false", DefaultsValue(false), false},
        {"the number 0", DefaultsValue(std::int64_t{0}), true},
        {"the text \"false\"", DefaultsValue(std::string("false")), true},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        std::optional<UserDefaults> defaults = UserDefaults::open("guard", folder.path());
        ASSERT_TRUE(defaults);
        if (c.stored) {
            defaults->set(OverloadGuard::enabledKey, *c.stored);
            defaults->set(OverloadGuard::simulatorsKey, *c.stored);
        }
        const GuardSettings read = GuardSettings::read(&*defaults, false);
        EXPECT_EQ(read.enabled, c.on) << c.what;
        EXPECT_EQ(read.simulators, c.on) << c.what;
    }
    const GuardSettings none = GuardSettings::read(nullptr, false);
    EXPECT_TRUE(none.enabled && none.simulators);
}

TEST(GuardSettings, TheCeilingsAreZeroUntilTheHelperIsReady) {
    TestFolder folder;
    std::optional<UserDefaults> defaults = UserDefaults::open("guard", folder.path());
    ASSERT_TRUE(defaults);
    defaults->set(OverloadGuard::ceilingKey, std::int64_t{8192});
    const GuardSettings notReady = GuardSettings::read(&*defaults, false);
    EXPECT_EQ(notReady.ceilingMB, 0);
    EXPECT_EQ(notReady.guestCeilingMB, 0);
    const GuardSettings ready = GuardSettings::read(&*defaults, true);
    EXPECT_EQ(ready.ceilingMB, 8192);
    EXPECT_EQ(ready.guestCeilingMB, 0);
    EXPECT_EQ(GuardSettings::read(nullptr, true).ceilingMB, OverloadGuard::defaultCeilingMB);
}

}  // namespace guardSettingsTest
