#pragma once
// One power source as the power-health readings describe it: a UPS or the internal
// battery, with the thresholds at which the system shuts down on UPS power.

#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string>
#include <string_view>

struct UPSShutdown {
    std::optional<int> percent;
    std::optional<int> minutesLeft;
    std::optional<int> afterMinutes;

    friend bool operator==(const UPSShutdown&, const UPSShutdown&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("percent", self.percent)("minutesLeft", self.minutesLeft)("afterMinutes", self.afterMinutes);
    }
};

struct PowerReading {
    enum class Kind { ups, battery };

    Kind kind = Kind::battery;
    std::string name;
    int percent = 0;
    bool onBattery = false;
    bool charging = false;
    std::optional<int> minutesLeft;
    std::optional<UPSShutdown> shutdown;

    // The first UPS among the power sources, else the internal battery; nothing when
    // there is no power source. Power sources are not read on this machine yet, so
    // this is always nothing.
    static std::optional<PowerReading> current();

    friend bool operator==(const PowerReading&, const PowerReading&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("kind", self.kind)("name", self.name)("percent", self.percent)("onBattery", self.onBattery)(
            "charging", self.charging)("minutesLeft", self.minutesLeft)("shutdown", self.shutdown);
    }
};

std::string_view rawValue(PowerReading::Kind kind);
void jsonEncode(Json::Writer& w, const PowerReading::Kind& kind);
// Throws JsonError on any text but "ups" and "battery".
void jsonDecode(const Json::Value& v, PowerReading::Kind& kind);
