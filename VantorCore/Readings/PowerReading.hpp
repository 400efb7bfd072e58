#pragma once
// One power source as the power-health readings describe it: a UPS or the internal
// battery, with the thresholds at which the system shuts down on UPS power.

#include "Platform/PowerSources.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UPSShutdown {
    std::optional<int> percent;
    std::optional<int> minutesLeft;
    std::optional<int> afterMinutes;

    // The thresholds in a power-management tool's listing, one "<setting> on|off
    // <value>" per line: "haltlevel" sets `percent`,
    // "haltremain" `minutesLeft`, "haltafter" `afterMinutes`; a setting that is off or
    // below 1 is not set, a later line for a setting wins. Nothing when none is set.
    static std::optional<UPSShutdown> parse(std::string_view text);

    // The thresholds upsd holds for its first UPS: battery.charge.low as `percent`,
    // battery.runtime.low in whole minutes as `minutesLeft` (each only from 1 up), never
    // `afterMinutes`. Nothing when neither is set or upsd cannot be asked.
    static std::optional<UPSShutdown> query(const PowerSources::Where& where = {});

    // The thresholds from the process's cache (UPSShutdownCache::process()), asked
    // afresh when older than 300 seconds of uptime, whatever the main source is.
    static std::optional<UPSShutdown> current();

    friend bool operator==(const UPSShutdown&, const UPSShutdown&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("percent", self.percent)("minutesLeft", self.minutesLeft)("afterMinutes", self.afterMinutes);
    }
};

class UPSShutdownCache;

struct PowerReading {
    enum class Kind { ups, battery };

    Kind kind = Kind::battery;
    std::string name;
    int percent = 0;
    bool onBattery = false;
    bool charging = false;
    std::optional<int> minutesLeft;
    std::optional<UPSShutdown> shutdown;

    // One source's description (see PowerSources): nothing unless "Type" is the text
    // "UPS" or "InternalBattery" and "Is Present" is not false. The percent is "Current
    // Capacity" × 100 / "Max Capacity" (integer division; the capacity as it is when the
    // maximum is not above 0); minutes left only on battery and above 0.
    static std::optional<PowerReading> fromDescription(const PowerSources::Description& description);

    // The first UPS among the readings of `descriptions`, else the first reading;
    // nothing when none gives a reading.
    static std::optional<PowerReading> main(const std::vector<PowerSources::Description>& descriptions);

    // The main source now, a UPS with its shutdown thresholds from `cache`; nothing when
    // the machine reports no usable source.
    static std::optional<PowerReading> current(const PowerSources::Where& where, UPSShutdownCache& cache);
    // The same for this machine, with the process's thresholds cache.
    static std::optional<PowerReading> current();
    // current() when it is a UPS, else nothing.
    static std::optional<PowerReading> ups();
    // True when the main source is a UPS running on its battery. Never asks for the
    // thresholds.
    static bool upsOnBattery(const PowerSources::Where& where = {});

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
