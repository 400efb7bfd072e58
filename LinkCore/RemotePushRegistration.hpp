#pragma once
// What a paired device asked to be told and how pushes reach it: its push token, the key its
// pushes are sealed under, the token's environment, its language, and its switches. The
// first eight members are required in JSON; the others are left out when absent. JSON keys
// are the member names.

#include "VantorCore/Json/JsonCoding.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct RemotePushRegistration {
    std::string token;        // empty: the device wants no pushes
    std::string key;          // standard base64 of the 32-byte sealing key
    std::string environment;  // the token's push environment, passed on with every post
    std::string language;     // the device's language code
    bool load = false;
    bool disk = false;
    bool commands = false;
    std::int64_t commandMinutes = 0;
    std::optional<bool> quillo;
    std::optional<bool> vpn;
    std::optional<bool> queue;
    std::optional<bool> diskHealth;
    std::optional<bool> power;
    std::optional<bool> internet;
    std::optional<bool> watchdog;
    std::optional<std::int64_t> watchdogMinutes;
    std::optional<bool> live;
    std::optional<std::string> liveStart;
    std::optional<std::string> liveToken;
    std::optional<bool> notifications;
    std::optional<bool> sessions;
    std::optional<bool> sessionsDone;
    std::optional<bool> quota;
    std::optional<bool> quotaBack;
    std::optional<bool> aiFailed;
    std::optional<bool> aiDone;
    std::optional<bool> testflight;
    std::optional<bool> screenViewed;
    std::optional<bool> nettrail;

    static constexpr std::array<std::int64_t, 4> watchdogChoices = {3, 5, 10, 15};

    // diskHealth when present, else disk.
    bool wantsDiskHealth() const { return diskHealth.value_or(disk); }
    // watchdogMinutes when it is one of the choices, else 5.
    std::int64_t watchdogMinutesOrDefault() const {
        for (std::int64_t choice : watchdogChoices)
            if (watchdogMinutes == choice) return choice;
        return 5;
    }

    bool operator==(const RemotePushRegistration&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("token", self.token)("key", self.key)("environment", self.environment)("language", self.language)(
            "load", self.load)("disk", self.disk)("commands", self.commands)("commandMinutes", self.commandMinutes)(
            "quillo", self.quillo)("vpn", self.vpn)("queue", self.queue)("diskHealth", self.diskHealth)(
            "power", self.power)("internet", self.internet)("watchdog", self.watchdog)(
            "watchdogMinutes", self.watchdogMinutes)("live", self.live)("liveStart", self.liveStart)(
            "liveToken", self.liveToken)("notifications", self.notifications)("sessions", self.sessions)(
            "sessionsDone", self.sessionsDone)("quota", self.quota)("quotaBack", self.quotaBack)(
            "aiFailed", self.aiFailed)("aiDone", self.aiDone)("testflight", self.testflight)(
            "screenViewed", self.screenViewed)("nettrail", self.nettrail);
    }
};
