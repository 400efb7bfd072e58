/*
 * Builds the battery report and the charger's input power from the supplies that PowerSupply::all
 * finds, using small helpers that each read a few attributes. A missing attribute leaves its
 * optional field empty without failing the report, while the percentage falls back to 0. battery()
 * describes the first system battery only and consults the adapters for the on-AC flag and the
 * charger's rating. systemPowerIn() lists the supplies anew, so its answer and a battery() result
 * can come from different moments.
 */
#include "VantorCore/Readings/Battery.hpp"

#include "Platform/PowerSupply.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Sensors {

namespace {

using PowerSupply::Supply;

int clampedInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// Whole minutes of a finite estimate that fits; nothing otherwise.
std::optional<int> wholeMinutes(double minutes) {
    // The range is checked before the cast because converting a NaN or an oversized double to int
    // is undefined. A negative estimate arises when a charging battery stores more than its stated
    // full amount.
    if (!std::isfinite(minutes) || minutes < 0 || minutes > static_cast<double>(INT_MAX)) return std::nullopt;
    return static_cast<int>(minutes);
}

// Minutes until empty while discharging, until full while charging: the kernel's own
// estimate when it gives one, else stored energy over the present power draw (or charge
// over current). Some drivers report the draw as a negative number; its size counts.
std::optional<int> minutesLeft(const Supply& s) {
    auto status = s.text("status");
    bool discharging = status == "Discharging";
    bool charging = status == "Charging";
    if (!discharging && !charging) return std::nullopt;
    // A kernel estimate of zero is treated as absent and falls through to the calculation below.
    // An estimate of 5400 seconds gives 90 minutes.
    if (auto seconds = s.integer(discharging ? "time_to_empty_now" : "time_to_full_now"); seconds && *seconds > 0) {
        return wholeMinutes(static_cast<double>(*seconds) / 60.0);
    }
    auto estimate = [&](const char* now, const char* full, const char* rate) -> std::optional<int> {
        auto stored = s.integer(now);
        auto flow = s.integer(rate);
        if (!stored || !flow || *flow == 0) return std::nullopt;
        double amount = static_cast<double>(*stored);
        if (charging) {
            auto capacity = s.integer(full);
            if (!capacity) return std::nullopt;
            amount = static_cast<double>(*capacity) - amount;
        }
        // The micro units cancel and leave hours. With 30,000,000 µWh stored and a draw of
        // 15,000,000 µW, discharging takes 120 minutes; charging to 50,000,000 µWh at the same
        // rate takes 80.
        return wholeMinutes(amount / std::fabs(static_cast<double>(*flow)) * 60.0);
    };
    if (auto m = estimate("energy_now", "energy_full", "power_now")) return m;
    return estimate("charge_now", "charge_full", "current_now");
}

// Full capacity over design capacity, from energies (µWh) or else charges (µAh); the
// two are never mixed.
std::optional<int> health(const Supply& s) {
    for (auto [full, design] : {std::pair{"energy_full", "energy_full_design"}, std::pair{"charge_full", "charge_full_design"}}) {
        auto f = s.integer(full);
        auto d = s.integer(design);
        if (!f || !d) continue;
        // A design value below 1 ends the search without trying the charge pair, and it never
        // reaches the division.
        if (*d < 1) return std::nullopt;
        // For example, 42,000,000 of 50,000,000 gives 84. A battery that holds more than its
        // design capacity is reported as 100.
        double percent = std::round(static_cast<double>(*f) * 100.0 / static_cast<double>(*d));
        return static_cast<int>(std::clamp(percent, 0.0, 100.0));
    }
    return std::nullopt;
}

int percent(const Supply& s) {
    // The kernel's own figure wins and is only fitted to an int, not limited to 0 to 100.
    if (auto capacity = s.integer("capacity")) return clampedInt(*capacity);
    for (auto [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        auto n = s.integer(now);
        auto f = s.integer(full);
        // Integer division drops the fraction, unlike the rounding in health(): 2999 of 4000 gives
        // 74.
        if (n && f && *f > 0) return clampedInt(*n * 100 / *f);
    }
    return 0;
}

// A missing attribute does not equal 1, so an adapter that does not report its state counts as
// offline.
bool online(const Supply& s) { return s.integer("online") == 1; }

}  // namespace

std::optional<SensorReport::Battery> battery(const std::filesystem::path& sysRoot) {
    std::vector<Supply> supplies = PowerSupply::all(sysRoot);
    auto internal = std::find_if(supplies.begin(), supplies.end(), [](const Supply& s) { return s.isSystemBattery(); });
    if (internal == supplies.end()) return std::nullopt;
    const Supply& s = *internal;

    SensorReport::Battery b;
    b.percent = percent(s);
    b.charging = s.text("status") == "Charging";
    b.onAC = std::any_of(supplies.begin(), supplies.end(), [](const Supply& a) { return a.isAdapter() && online(a); });
    // An estimate of less than a whole minute is left out, so a reported value is at least 1.
    if (auto m = minutesLeft(s); m && *m >= 1) b.minutesLeft = m;
    if (auto cycles = s.integer("cycle_count"); cycles && *cycles >= 0) b.cycleCount = clampedInt(*cycles);
    b.healthPercent = health(s);
    // "temp" is in tenths of a degree.
    if (auto tenths = s.integer("temp")) b.celsius = static_cast<double>(*tenths) / 10.0;
    // The connected charger's rating: its maximum voltage (µV) times maximum current (µA).
    for (const Supply& a : supplies) {
        if (!a.isAdapter() || !online(a)) continue;
        auto volts = a.integer("voltage_max");
        auto amps = a.integer("current_max");
        if (!volts || !amps) continue;
        // 20,000,000 µV times 3,250,000 µA gives 65 W. The product is formed in doubles, where
        // values of this size cannot overflow.
        double watts = std::round(static_cast<double>(*volts) * static_cast<double>(*amps) / 1e12);
        if (watts >= 1 && watts <= static_cast<double>(INT_MAX)) b.adapterWatts = static_cast<int>(watts);
        // Online adapters lacking either maximum are passed over above. The first one with both
        // ends the search, even if its wattage was out of range.
        break;
    }
    return b;
}

std::optional<double> systemPowerIn(const std::filesystem::path& sysRoot) {
    std::vector<Supply> supplies = PowerSupply::all(sysRoot);
    if (std::none_of(supplies.begin(), supplies.end(), [](const Supply& s) { return s.isSystemBattery(); })) {
        return std::nullopt;
    }
    std::vector<const Supply*> adapters;
    for (const Supply& s : supplies) {
        if (s.isAdapter()) adapters.push_back(&s);
    }
    if (adapters.empty()) return std::nullopt;
    // The first online adapter alone decides the result; the power of several is not added up.
    auto connected = std::find_if(adapters.begin(), adapters.end(), [](const Supply* a) { return online(*a); });
    if (connected == adapters.end()) return 0.0;
    const Supply& a = **connected;
    // Power in µW, or voltage (µV) times current (µA).
    std::optional<double> watts;
    if (auto micro = a.integer("power_now")) {
        watts = static_cast<double>(*micro) / 1e6;
    } else if (auto volts = a.integer("voltage_now"), amps = a.integer("current_now"); volts && amps) {
        watts = static_cast<double>(*volts) * static_cast<double>(*amps) / 1e12;
    }
    if (!watts || *watts < 0 || *watts > 499.999) return std::nullopt;
    return watts;
}

}  // namespace Sensors
