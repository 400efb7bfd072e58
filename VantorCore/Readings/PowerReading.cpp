/*
 * Builds a power reading from the system's power-source descriptions and the shutdown limits of a
 * UPS from either text or reported thresholds. Each description is turned into a reading or
 * dropped, and one reading is then chosen, with a UPS going before a battery. Only a chosen UPS
 * gets shutdown limits, which come from the cache. The typed lookups treat a value of the wrong
 * type like a missing one, so odd input ends in a default or an absent field. Numbers are clamped
 * where they narrow to int.
 */
#include "VantorCore/Readings/PowerReading.hpp"

#include "VantorCore/Readings/UPSShutdownCache.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

namespace powerReading {
namespace {

using PropertyList::Value;

// Returns a pointer into the description, so it must not outlive it.
const Value* member(const PowerSources::Description& d, std::string_view key) {
    auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> integer(const PowerSources::Description& d, std::string_view key) {
    const Value* v = member(d, key);
    if (!v) return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&v->content)) return *n;
    return std::nullopt;
}

std::optional<bool> flag(const PowerSources::Description& d, std::string_view key) {
    const Value* v = member(d, key);
    if (!v) return std::nullopt;
    if (const auto* b = std::get_if<bool>(&v->content)) return *b;
    return std::nullopt;
}

const std::string* text(const PowerSources::Description& d, std::string_view key) {
    const Value* v = member(d, key);
    return v ? v->string() : nullptr;
}

int clampedInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// A decimal whole number: an optional sign, then digits only; nothing beyond int.
std::optional<int> decimal(std::string_view word) {
    std::size_t start = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    // Rejects an empty word and a lone sign, which also makes reading word[0] below valid.
    if (start == word.size()) return std::nullopt;
    for (std::size_t i = start; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return std::nullopt;
    }
    int value = 0;
    // from_chars accepts a minus but no plus, so a leading plus is skipped: "+12" gives 12 and
    // "-5" gives -5. A number beyond int reports an error and counts as absent.
    const char* from = word.data() + (word[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(from, word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Runs of separators, also at either end, yield no empty pieces. The pieces are views into `text`,
// which has to stay alive while they are used.
std::vector<std::string_view> split(std::string_view text, auto isCut) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isCut(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isCut(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace
}  // namespace powerReading

std::optional<PowerReading> PowerReading::fromDescription(const PowerSources::Description& description) {
    using namespace powerReading;
    const std::string* type = text(description, "Type");
    if (!type) return std::nullopt;
    PowerReading r;
    if (*type == "UPS") r.kind = Kind::ups;
    else if (*type == "InternalBattery") r.kind = Kind::battery;
    else return std::nullopt;
    // Only an explicit false drops the source; a missing flag compares unequal to false and lets
    // it through.
    if (flag(description, "Is Present") == false) return std::nullopt;

    std::int64_t current = integer(description, "Current Capacity").value_or(0);
    // With no maximum given, 100 makes the current capacity its own percentage. 4200 of 5000 gives
    // 420000 / 5000 = 84, and any fraction is cut off. A maximum of 0 or less is not divided by.
    std::int64_t max = integer(description, "Max Capacity").value_or(100);
    if (const std::string* name = text(description, "Name")) r.name = *name;
    // A capacity too large to scale is taken as it is.
    if (max > 0 && current <= INT64_MAX / 100 && current >= INT64_MIN / 100) r.percent = clampedInt(current * 100 / max);
    else r.percent = clampedInt(current);
    const std::string* state = text(description, "Power Source State");
    r.onBattery = state && *state == "Battery Power";
    r.charging = flag(description, "Is Charging").value_or(false);
    // The remaining time is kept only while running on battery and when above 0; otherwise it
    // stays absent.
    if (auto minutes = integer(description, "Time to Empty"); r.onBattery && minutes && *minutes > 0) {
        r.minutesLeft = clampedInt(*minutes);
    }
    return r;
}

// The first UPS ends the search at once, wherever it stands in the list. The first usable battery
// is held back and returned only if no UPS turns up.
std::optional<PowerReading> PowerReading::main(const std::vector<PowerSources::Description>& descriptions) {
    std::optional<PowerReading> first;
    for (const auto& d : descriptions) {
        std::optional<PowerReading> r = fromDescription(d);
        if (!r) continue;
        if (r->kind == Kind::ups) return r;
        if (!first) first = std::move(r);
    }
    return first;
}

std::optional<PowerReading> PowerReading::current(const PowerSources::Where& where, UPSShutdownCache& cache) {
    std::optional<PowerReading> r = main(PowerSources::descriptions(where));
    // The cache is asked only for a UPS, so a battery reading leaves the limits absent.
    if (r && r->kind == Kind::ups) r->shutdown = cache.get();
    return r;
}

std::optional<PowerReading> PowerReading::current() { return current(PowerSources::Where{}, UPSShutdownCache::process()); }

std::optional<PowerReading> PowerReading::ups() {
    std::optional<PowerReading> r = current();
    if (r && r->kind == Kind::ups) return r;
    return std::nullopt;
}

// Reads the sources directly and never touches the shutdown cache, since only the kind and the
// battery state are needed.
bool PowerReading::upsOnBattery(const PowerSources::Where& where) {
    std::optional<PowerReading> r = main(PowerSources::descriptions(where));
    return r && r->kind == Kind::ups && r->onBattery;
}

// Takes lines of the form "haltlevel on 20", which sets the percentage to 20. Lines with fewer
// than three words, a second word other than "on", an unknown name or a value below 1 are passed
// over; words after the third are ignored. If a name comes twice, the later usable line wins.
std::optional<UPSShutdown> UPSShutdown::parse(std::string_view text) {
    using namespace powerReading;
    UPSShutdown found;
    bool any = false;
    for (std::string_view line : split(text, [](char c) { return c == '\n'; })) {
        std::vector<std::string_view> words = split(line, isSpace);
        if (words.size() < 3 || words[1] != "on") continue;
        std::optional<int> value = decimal(words[2]);
        if (!value || *value < 1) continue;
        // Points at the member of `found` that the first word names, so one assignment serves all
        // three settings.
        std::optional<int>* field = words[0] == "haltlevel"    ? &found.percent
                                    : words[0] == "haltremain" ? &found.minutesLeft
                                    : words[0] == "haltafter"  ? &found.afterMinutes
                                                               : nullptr;
        if (!field) continue;
        *field = value;
        any = true;
    }
    // Absent means that no line set a limit, so a returned value holds at least one.
    if (!any) return std::nullopt;
    return found;
}

std::optional<UPSShutdown> UPSShutdown::query(const PowerSources::Where& where) {
    std::optional<PowerSources::Thresholds> t = PowerSources::upsThresholds(where);
    if (!t) return std::nullopt;
    UPSShutdown found;
    if (t->chargeLow && *t->chargeLow >= 1) found.percent = powerReading::clampedInt(*t->chargeLow);
    // Seconds become whole minutes, rounded down: 150 s gives 2, while 59 s gives 0 and leaves the
    // limit unset. The thresholds fill no `afterMinutes`, which only the parsed text can set.
    if (t->runtimeLowSeconds && *t->runtimeLowSeconds / 60 >= 1) {
        found.minutesLeft = powerReading::clampedInt(*t->runtimeLowSeconds / 60);
    }
    if (!found.percent && !found.minutesLeft) return std::nullopt;
    return found;
}

std::optional<UPSShutdown> UPSShutdown::current() { return UPSShutdownCache::process().get(); }

std::string_view rawValue(PowerReading::Kind kind) { return kind == PowerReading::Kind::ups ? "ups" : "battery"; }

void jsonEncode(Json::Writer& w, const PowerReading::Kind& kind) { w.text(rawValue(kind)); }

// Unknown text throws before `kind` is written, so the caller's value is unchanged.
void jsonDecode(const Json::Value& v, PowerReading::Kind& kind) {
    std::string raw = v.asText();
    if (raw == "ups") kind = PowerReading::Kind::ups;
    else if (raw == "battery") kind = PowerReading::Kind::battery;
    else throw Json::JsonError("unknown power source kind");
}
