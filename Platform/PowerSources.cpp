/*
 * Turns two kinds of readings, upsd's variables and the kernel's supply attributes, into
 * dictionaries with the same keys. descriptions() joins both lists, and describeBatteries() takes
 * the supplies as a whole because the adapters among them decide what the batteries are said to
 * run on. A capacity or time figure that is missing or does not parse leaves its key out instead
 * of failing the description. upsThresholds() stands apart and asks upsd over a session of its
 * own. Nothing is kept between calls.
 */
#include "Platform/PowerSources.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace PowerSources {

namespace powerSources {
namespace {

std::optional<std::string> variable(const Nut::Ups& ups, const char* name) {
    auto it = ups.variables.find(name);
    if (it == ups.variables.end()) return std::nullopt;
    return it->second;
}

// ups.status is a list of flags: "OL", "OB", "LB", "CHRG", "DISCHRG", …
bool hasFlag(const std::string& status, std::string_view flag) {
    std::istringstream in(status);
    std::string word;
    while (in >> word) {
        // Whole words are compared because "DISCHRG" contains "CHRG": a substring search would
        // report a discharging UPS as charging.
        if (word == flag) return true;
    }
    return false;
}

// A supply without a readable "online" counts as offline, since an empty optional never equals 1.
bool online(const PowerSupply::Supply& s) { return s.integer("online") == 1; }

// Minutes until empty: the kernel's estimate, else stored energy over the present draw
// (or charge over current). Some drivers report the draw as a negative number.
std::optional<std::int64_t> minutesToEmpty(const PowerSupply::Supply& s) {
    // Zero or a negative estimate is passed over like a missing one, and the stored amounts are
    // tried next. Seconds are cut to whole minutes, so 90 gives 1.
    if (auto seconds = s.integer("time_to_empty_now"); seconds && *seconds > 0) return *seconds / 60;
    for (auto [stored, rate] : {std::pair{"energy_now", "power_now"}, std::pair{"charge_now", "current_now"}}) {
        auto amount = s.integer(stored);
        auto flow = s.integer(rate);
        if (!amount || !flow || *flow == 0) continue;
        // µWh over µW (or µAh over µA) gives hours, hence the 60: 30000000 stored at a flow of
        // -15000000 is 2 hours, so 120 minutes.
        double minutes = static_cast<double>(*amount) / std::fabs(static_cast<double>(*flow)) * 60.0;
        // A tiny flow can yield an enormous time. The bound also keeps the cast below within the
        // range of int64, outside of which it would be undefined.
        if (!std::isfinite(minutes) || minutes < 0 || minutes > 1e12) return std::nullopt;
        return static_cast<std::int64_t>(minutes);
    }
    return std::nullopt;
}

}  // namespace
}  // namespace powerSources

// Checks the form of the whole text first, then converts only the part before the dot: "87.5" sets
// wholeEnd to 2 and gives 87. A lone sign, ".5", a trailing blank or a unit gives nothing, while
// "87." passes as 87.
std::optional<std::int64_t> wholeFigure(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return std::nullopt;
    std::size_t wholeEnd = i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    if (i != text.size()) return std::nullopt;
    std::int64_t value = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over. text[0] exists here
    // because at least one digit was found.
    const char* from = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(from, text.data() + wholeEnd, value);
    // A number too large for 64 bits fails here and gives nothing, not a clipped value.
    if (error != std::errc() || end != text.data() + wholeEnd) return std::nullopt;
    return value;
}

Description describeUps(const Nut::Ups& ups) {
    using namespace powerSources;
    Description d;
    d["Type"] = "UPS";
    d["Is Present"] = true;
    std::string name = ups.name;
    for (const char* key : {"ups.model", "device.model"}) {
        // The later key wins, so device.model replaces ups.model; an empty model leaves the name
        // found so far.
        if (auto model = variable(ups, key); model && !model->empty()) name = *model;
    }
    d["Name"] = name;
    if (auto charge = variable(ups, "battery.charge")) {
        if (auto percent = wholeFigure(*charge)) d["Current Capacity"] = *percent;
    }
    d["Max Capacity"] = 100;
    // Without ups.status no flag is found, and the UPS is described as on AC power and not
    // charging.
    std::string status = variable(ups, "ups.status").value_or("");
    d["Power Source State"] = hasFlag(status, "OB") ? "Battery Power" : "AC Power";
    d["Is Charging"] = hasFlag(status, "CHRG");
    if (auto runtime = variable(ups, "battery.runtime")) {
        if (auto seconds = wholeFigure(*runtime)) d["Time to Empty"] = *seconds / 60;
    }
    return d;
}

std::vector<Description> describeBatteries(const std::vector<PowerSupply::Supply>& supplies) {
    using namespace powerSources;
    bool adapters = std::any_of(supplies.begin(), supplies.end(), [](const auto& s) { return s.isAdapter(); });
    bool anyOnline = std::any_of(supplies.begin(), supplies.end(), [](const auto& s) { return s.isAdapter() && online(s); });
    std::vector<Description> out;
    for (const PowerSupply::Supply& s : supplies) {
        if (!s.isSystemBattery()) continue;
        Description d;
        d["Type"] = "InternalBattery";
        d["Is Present"] = true;
        d["Name"] = s.name;
        d["Max Capacity"] = 100;
        if (auto capacity = s.integer("capacity")) {
            d["Current Capacity"] = *capacity;
        } else {
            // A driver without "capacity": what is stored against what it holds when full.
            for (auto [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
                auto n = s.integer(now);
                auto f = s.integer(full);
                // Both figures must come from the same pair, as energy and charge have different
                // units. A full value of zero is refused because readers divide by it.
                if (!n || !f || *f <= 0) continue;
                d["Current Capacity"] = *n;
                d["Max Capacity"] = *f;
                break;
            }
        }
        std::string status = s.text("status").value_or("");
        // Once an adapter is listed, the battery's own status no longer decides: with the only
        // adapter offline, a battery reading "Full" is still on battery power.
        bool onBattery = adapters ? !anyOnline : status == "Discharging";
        d["Power Source State"] = onBattery ? "Battery Power" : "AC Power";
        d["Is Charging"] = status == "Charging";
        if (auto minutes = minutesToEmpty(s)) d["Time to Empty"] = *minutes;
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<Description> descriptions(const Where& where) {
    std::vector<Description> out;
    // No answer from upsd only skips the UPS part; the batteries are still read.
    if (auto upss = Nut::listAll(where.ups, where.upsSeconds)) {
        for (const Nut::Ups& ups : *upss) out.push_back(describeUps(ups));
    }
    for (Description& d : describeBatteries(PowerSupply::all(where.sysRoot))) out.push_back(std::move(d));
    return out;
}

std::optional<Thresholds> upsThresholds(const Where& where) {
    const std::unique_ptr<Nut::Session> session = Nut::Session::reach(where.ups, where.upsSeconds);
    if (!session) return std::nullopt;
    try {
        std::vector<std::string> names = session->listUps();
        if (names.empty()) return std::nullopt;
        Thresholds t;
        if (auto charge = session->variable(names.front(), "battery.charge.low")) t.chargeLow = wholeFigure(*charge);
        if (auto runtime = session->variable(names.front(), "battery.runtime.low")) t.runtimeLowSeconds = wholeFigure(*runtime);
        return t;
    } catch (const Nut::NutError&) {
        // An error at the second question also drops a charge threshold already read, so the
        // caller gets either the finished answer or nothing.
        return std::nullopt;
    }
}

}  // namespace PowerSources
