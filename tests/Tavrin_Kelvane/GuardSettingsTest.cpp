/*
 * Checks how GuardSettings::read turns stored defaults, the helper's readiness and a runner
 * callback into two switches and two ceilings. Tests that store values open a UserDefaults in a
 * TestFolder of their own, while the guest ceiling test goes through RemoteIdentity. Its steps
 * depend on order: the default has to be read before the first value is set.
 */
#include "Tavrin_Kelvane/Guard/GuardSettings.hpp"

#include "LinkCore/RemoteIdentity.hpp"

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
        // An empty optional leaves both keys unwritten, so the absent case reads what a switch is
        // when nothing was ever stored.
        if (c.stored) {
            defaults->set(OverloadGuard::enabledKey, *c.stored);
            defaults->set(OverloadGuard::simulatorsKey, *c.stored);
        }
        const GuardSettings read = GuardSettings::read(&*defaults, false);
        EXPECT_EQ(read.enabled, c.on) << c.what;
        EXPECT_EQ(read.simulators, c.on) << c.what;
    }
    // A null store reads like an empty one: both switches are on.
    const GuardSettings none = GuardSettings::read(nullptr, false);
    EXPECT_TRUE(none.enabled && none.simulators);
}

TEST(GuardSettings, TheCeilingsAreZeroUntilTheHelperIsReady) {
    TestFolder folder;
    std::optional<UserDefaults> defaults = UserDefaults::open("guard", folder.path());
    ASSERT_TRUE(defaults);
    defaults->set(OverloadGuard::ceilingKey, std::int64_t{8192});
    int asked = 0;
    // Counts its calls, so the test can tell a ceiling that was never asked for from one that was
    // asked for and dropped.
    auto runner = [&asked] {
        ++asked;
        return std::int64_t{4096};
    };
    const GuardSettings notReady = GuardSettings::read(&*defaults, false, runner);
    EXPECT_EQ(notReady.ceilingMB, 0);
    EXPECT_EQ(notReady.guestCeilingMB, 0);
    EXPECT_EQ(asked, 0) << "the runner settings are read only for a helper that can apply them";
    const GuardSettings ready = GuardSettings::read(&*defaults, true, runner);
    EXPECT_EQ(ready.ceilingMB, 8192);
    EXPECT_EQ(ready.guestCeilingMB, 4096);
    // With no store to read, a ready helper gets the default ceiling instead of 0.
    EXPECT_EQ(GuardSettings::read(nullptr, true, runner).ceilingMB, OverloadGuard::defaultCeilingMB);
}

// The guest ceiling is the runner settings' own: 6144 MB while they hold none, what the
// owner chose, and none for 0.
TEST(GuardSettings, TheGuestCeilingComesFromTheRunnerSettings) {
    EXPECT_EQ(GuardSettings::read(nullptr, true).guestCeilingMB, RemoteIdentity::defaultGuestCeilingMB);
    RemoteIdentity::setGuestCeilingMB(2048);
    EXPECT_EQ(GuardSettings::read(nullptr, true).guestCeilingMB, 2048);
    EXPECT_EQ(GuardSettings::read(nullptr, false).guestCeilingMB, 0);
    RemoteIdentity::setGuestCeilingMB(0);
    EXPECT_EQ(GuardSettings::read(nullptr, true).guestCeilingMB, 0);
    // A negative answer from the runner, here -5, counts as no ceiling and reads as 0.
    EXPECT_EQ(GuardSettings::read(nullptr, true, [] { return std::int64_t{-5}; }).guestCeilingMB, 0);
}

}  // namespace guardSettingsTest
