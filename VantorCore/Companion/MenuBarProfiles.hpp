#pragma once
// Named menu-bar layouts (profiles) and triggers of the menu-bar companion app, with the
// JSON forms it stores them in, and the rule whether a trigger holds in a situation.

#include "VantorCore/Companion/MenuBarLayout.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <variant>

namespace MenuBarLayout {
void jsonEncode(Json::Writer& w, const Section& section);
void jsonDecode(const Json::Value& v, Section& section);
}  // namespace MenuBarLayout

struct MenuBarProfile {
    std::string id;  // a UUID in upper-case text form
    std::string name;
    MenuBarLayout::Layout sections;

    // A profile with a new random id.
    static MenuBarProfile make(std::string name, MenuBarLayout::Layout sections);

    friend bool operator==(const MenuBarProfile&, const MenuBarProfile&) = default;
};

struct MenuBarTrigger {
    struct BatteryBelow {
        std::int64_t threshold;
        friend bool operator==(const BatteryBelow&, const BatteryBelow&) = default;
    };
    struct OnBattery {
        friend bool operator==(const OnBattery&, const OnBattery&) = default;
    };
    struct Offline {
        friend bool operator==(const Offline&, const Offline&) = default;
    };
    struct AppRunning {
        std::string bundleID, name;
        friend bool operator==(const AppRunning&, const AppRunning&) = default;
    };
    struct ExternalDisplay {
        friend bool operator==(const ExternalDisplay&, const ExternalDisplay&) = default;
    };
    struct NoExternalDisplay {
        friend bool operator==(const NoExternalDisplay&, const NoExternalDisplay&) = default;
    };
    struct Hours {
        std::int64_t from, to;
        friend bool operator==(const Hours&, const Hours&) = default;
    };
    using Condition = std::variant<BatteryBelow, OnBattery, Offline, AppRunning, ExternalDisplay, NoExternalDisplay, Hours>;

    // The situation a trigger is judged in.
    struct Context {
        std::optional<std::int64_t> battery;
        bool onBattery = false;
        bool online = true;
        std::set<std::string> running;  // bundle ids of running applications
        std::int64_t externalDisplays = 0;
        std::int64_t hour = 0;
    };

    std::string id;  // a UUID in upper-case text form
    Condition condition;
    bool enabled = true;

    // An enabled trigger with a new random id.
    static MenuBarTrigger make(Condition condition);

    // Never for a disabled trigger; hours run from `from` up to, not including, `to`,
    // past midnight when `to` is below `from`.
    bool holds(const Context& context) const;

    friend bool operator==(const MenuBarTrigger&, const MenuBarTrigger&) = default;
};

void jsonEncode(Json::Writer& w, const MenuBarProfile& profile);
void jsonDecode(const Json::Value& v, MenuBarProfile& profile);
void jsonEncode(Json::Writer& w, const MenuBarTrigger& trigger);
void jsonDecode(const Json::Value& v, MenuBarTrigger& trigger);
void jsonEncodeCondition(Json::Writer& w, const MenuBarTrigger::Condition& condition);
// Throws JsonError "Invalid number of keys found, expected one." unless exactly one member
// names a case.
MenuBarTrigger::Condition jsonDecodeCondition(const Json::Value& v);
