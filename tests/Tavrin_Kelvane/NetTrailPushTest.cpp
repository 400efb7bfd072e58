#include "Tavrin_Kelvane/NetTrail/NetTrailPush.hpp"
#include "VantorCore/NetTrail/NetTrailText.hpp"

#include <gtest/gtest.h>

namespace netTrailPushTest {
namespace {

TEST(NetTrailPush, OnlyDevicesThatAskedGetTheAlertEachInItsLanguage) {
    RemotePushRegistration device;
    EXPECT_FALSE(NetTrailPush::wants(device));  // unset counts as no
    device.nettrail = false;
    EXPECT_FALSE(NetTrailPush::wants(device));
    device.nettrail = true;
    EXPECT_TRUE(NetTrailPush::wants(device));

    const NetTrailAlert alert{Clock::now(), "codex-5200-1", "codex", "OVH", 16276, std::nullopt};
    for (AppLanguage language : {AppLanguage::en, AppLanguage::ru, AppLanguage::he}) {
        const PushMessage message = NetTrailPush::message(alert, language);
        auto [title, body] = NetTrailText::alert(alert, std::string(Language::rawValue(language)));
        // A Hebrew text that begins with the agent's Latin name is marked right to left;
        // one that begins with a Hebrew letter needs no mark.
        if (language == AppLanguage::he) {
            ASSERT_TRUE(Language::containsHebrew(body.substr(0, 2)));
            title = "\u200F" + title;
        }
        EXPECT_EQ(message, (PushMessage{"nettrail", title, body, std::nullopt, std::nullopt}));
    }
}

}  // namespace
}  // namespace netTrailPushTest
