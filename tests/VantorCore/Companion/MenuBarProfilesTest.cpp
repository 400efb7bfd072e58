/*
 * Checks when menu bar triggers hold and how triggers and profiles survive a trip through JSON. A
 * trigger pairs one condition with an enabled flag and is evaluated against a context that the
 * tests fill by hand, so no real battery, display or clock is read. The decoding tests show that
 * malformed input is refused as a whole instead of being partly accepted.
 */
#include "VantorCore/Companion/MenuBarProfiles.hpp"

#include <gtest/gtest.h>

namespace menuBarProfilesTest {
namespace {

using Trigger = MenuBarTrigger;

// Unset fields keep the type's defaults, which the cases below rely on: without arguments the
// context is online, on mains power and has no external display.
Trigger::Context context(std::optional<std::int64_t> battery = {}, std::int64_t hour = 12) {
    Trigger::Context c;
    c.battery = battery;
    c.hour = hour;
    return c;
}

TEST(MenuBarTrigger, ConditionsHoldByTheirRules) {
    Trigger::Context mac = context(30, 12);
    mac.running = {"com.x.editor", "Editor"};
    mac.externalDisplays = -1;
    // The battery threshold is strict, so 20 is not below 20. An app is matched by bundle id; the
    // name in the condition does not match even when the running set contains it. A display count
    // of -1 satisfies neither display condition, so the two are not plain opposites.
    struct Case {
        const char* name;
        Trigger::Condition condition;
        Trigger::Context context;
        bool holds;
    } cases[] = {
        {"battery absent", Trigger::BatteryBelow{20}, context(), false},
        {"battery at threshold", Trigger::BatteryBelow{20}, context(20), false},
        {"battery below", Trigger::BatteryBelow{20}, context(19), true},
        {"app by bundle id", Trigger::AppRunning{"com.x.editor", "Whatever"}, mac, true},
        {"app by name only", Trigger::AppRunning{"com.x.other", "Editor"}, Trigger::Context{{}, false, true, {"Editor"}, 0, 0}, false},
        {"negative displays: external", Trigger::ExternalDisplay{}, mac, false},
        {"negative displays: none", Trigger::NoExternalDisplay{}, mac, false},
        {"no displays", Trigger::NoExternalDisplay{}, context(), true},
        {"online", Trigger::Offline{}, context(), false},
        {"on AC", Trigger::OnBattery{}, context(), false},
    };
    for (const Case& c : cases) {
        Trigger trigger = Trigger::make(c.condition);
        EXPECT_EQ(trigger.holds(c.context), c.holds) << c.name;
        // Switching the trigger off must override even a condition that holds.
        trigger.enabled = false;
        EXPECT_FALSE(trigger.holds(c.context)) << c.name;
    }
    // Tries each hour of a day, which exposes both ends of the range. The end hour is excluded; a
    // start later than the end wraps past midnight, so 22 to 7 holds at 22, 23 and 0 to 6. Equal
    // hours mean an empty range, not a full day.
    const auto hoursHolding = [](std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> out;
        for (std::int64_t h = 0; h < 24; ++h)
            if (Trigger::make(Trigger::Hours{from, to}).holds(context({}, h))) out.push_back(h);
        return out;
    };
    EXPECT_EQ(hoursHolding(22, 7), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 22, 23}));
    EXPECT_EQ(hoursHolding(9, 17), (std::vector<std::int64_t>{9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(hoursHolding(5, 5).empty());
}

TEST(MenuBarTrigger, JsonRoundTripsAndRefusesMalformedConditions) {
    for (const Trigger::Condition& condition :
         {Trigger::Condition{Trigger::BatteryBelow{15}}, Trigger::Condition{Trigger::OnBattery{}},
          Trigger::Condition{Trigger::AppRunning{"com.x", "X"}}, Trigger::Condition{Trigger::Hours{22, 7}},
          Trigger::Condition{Trigger::NoExternalDisplay{}}}) {
        Trigger trigger = Trigger::make(condition);
        // Written as false so that a reader which ignored the flag and assumed true would fail the
        // comparison.
        trigger.enabled = false;
        const std::optional<std::string> text = Json::toJson(trigger, Json::Form::wire);
        ASSERT_TRUE(text);
        EXPECT_EQ(Json::fromJson<Trigger>(*text, Json::Form::wire), trigger) << *text;
    }
    const std::string id = "\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\"";
    // Exactly one known case name must be present. Unknown members beside it or inside its payload
    // are ignored, but a payload that is not an object, or lacks a member, refuses the whole
    // trigger.
    struct Case {
        const char* name;
        std::string condition;
        std::optional<Trigger::Condition> read;
    } cases[] = {
        {"case and another member", R"({"offline":{},"note":1})", Trigger::Offline{}},
        {"extra payload member", R"({"batteryBelow":{"_0":20,"x":1}})", Trigger::BatteryBelow{20}},
        {"two cases", R"({"offline":{},"onBattery":{}})", std::nullopt},
        {"no case", R"({"other":{}})", std::nullopt},
        {"payload as Boolean", R"({"offline":true})", std::nullopt},
        {"missing payload member", R"({"hours":{"from":1}})", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string text = "{" + id + ",\"enabled\":true,\"condition\":" + c.condition + "}";
        const std::optional<Trigger> trigger = Json::fromJson<Trigger>(text, Json::Form::wire);
        EXPECT_EQ(trigger.has_value(), c.read.has_value()) << c.name;
        // Guards the two dereferences; a mismatch in presence has already been reported above.
        if (trigger && c.read) {
            EXPECT_EQ(trigger->condition, *c.read) << c.name;
        }
    }
    // The optional-returning reader hides the reason for a refusal, so the throwing one is used to
    // pin the message. The unknown name leaves zero known keys, which is reported like a surplus.
    try {
        Json::fromJsonOrThrow<Trigger>("{" + id + R"(,"enabled":true,"condition":{"a":{}}})", Json::Form::wire);
        ADD_FAILURE() << "decoded";
    } catch (const Json::JsonError& error) {
        EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
    EXPECT_FALSE(Json::fromJson<Trigger>("{" + id + R"(,"condition":{"offline":{}}})", Json::Form::wire))
        << "enabled is required";
    // The id has to parse as a UUID; any other text refuses the trigger.
    EXPECT_FALSE(Json::fromJson<Trigger>(R"({"id":"nope","enabled":true,"condition":{"offline":{}}})", Json::Form::wire));
}

TEST(MenuBarProfile, JsonRoundTripsAndRefusesUnknownSections) {
    const MenuBarProfile profile =
        MenuBarProfile::make("Work", {{"com.x#0", MenuBarLayout::Section::hidden}, {"Clock#1", MenuBarLayout::Section::alwaysHidden}});
    EXPECT_EQ(profile.id.size(), 36u);
    const std::optional<std::string> text = Json::toJson(profile, Json::Form::wire);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<MenuBarProfile>(*text, Json::Form::wire), profile);
    // The id, not the name, tells profiles apart, so each call makes a new one.
    EXPECT_NE(MenuBarProfile::make("Work", {}).id, MenuBarProfile::make("Work", {}).id);
    // Left open after the last colon, so that each check can append its own sections object and
    // closing brace.
    const std::string head = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"W","sections":)";
    const std::optional<MenuBarProfile> lower = Json::fromJson<MenuBarProfile>(head + R"({"a#0":"shown"}})", Json::Form::wire);
    ASSERT_TRUE(lower);
    // Ids are brought to upper case on reading, so the same id written in either case compares
    // equal.
    EXPECT_EQ(lower->id, "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // One unknown section name refuses the profile, including its valid entry.
    EXPECT_FALSE(Json::fromJson<MenuBarProfile>(head + R"({"a#0":"shown","b#0":"gone"}})", Json::Form::wire));
    EXPECT_FALSE(Json::fromJson<MenuBarProfile>(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"W"})", Json::Form::wire));
}

}  // namespace
}  // namespace menuBarProfilesTest
