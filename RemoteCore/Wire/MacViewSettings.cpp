/*
 * Resolves what a viewer chose for its paired machines: the style of the load meters, how two
 * notice settings differ, and where a tapped notice leads. The style words sit in one table shared
 * by the text and JSON forms. In the style choice, oneForAll decides whether the shared style or
 * the per-machine map is read and written.
 */
#include "RemoteCore/Wire/MacViewSettings.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <array>

namespace {

constexpr std::pair<LoadStyle, std::string_view> loadStyles[] = {
    {LoadStyle::bars, "bars"},
    {LoadStyle::charts, "charts"},
    {LoadStyle::dials, "dials"},
};

}  // namespace

std::string_view rawValue(LoadStyle style) { return RawNames::nameOf(loadStyles, style); }

std::optional<LoadStyle> loadStyleFrom(std::string_view raw) { return RawNames::valueOf(loadStyles, raw); }

void jsonEncode(Json::Writer& w, const LoadStyle& style) { w.text(rawValue(style)); }

void jsonDecode(const Json::Value& v, LoadStyle& style) {
    std::optional<LoadStyle> read = loadStyleFrom(v.asText());
    if (!read) throw Json::JsonError("unknown load style");
    style = *read;
}

LoadStyle LoadStyleChoice::style(const std::string& mac, const std::optional<std::string>& macStyle) const {
    if (oneForAll && shared) return *shared;
    // When oneForAll is on but shared is empty, which a decoded record can hold, the per-machine
    // choices are still passed over and the reported style decides.
    if (!oneForAll) {
        if (auto it = perMac.find(mac); it != perMac.end()) return it->second;
    }
    if (macStyle == "dials") return LoadStyle::dials;
    if (macStyle == "charts") return LoadStyle::charts;
    return LoadStyle::bars;
}

void LoadStyleChoice::set(LoadStyle style, const std::string& mac) {
    if (oneForAll) {
        shared = style;
    } else {
        perMac[mac] = style;
    }
}

void LoadStyleChoice::setOneForAll(bool on, LoadStyle style) {
    oneForAll = on;
    // Switching off drops the shared style, so the next switch on starts from the style passed
    // then.
    shared = on ? std::optional<LoadStyle>(style) : std::nullopt;
}

std::pair<bool, bool> MacPushSettings::compare(const MacPushSettings& a, const MacPushSettings& b) {
    // Differing minutes count only on this side: with equal power flags and watchdogs of 5 and 10
    // minutes, the answer is true, false.
    const bool first =
        (a.power && !b.power) || (a.watchdog && (!b.watchdog || a.watchdogMinutes != b.watchdogMinutes));
    const bool second = (b.power && !a.power) || (b.watchdog && !a.watchdog);
    return {first, second};
}

MacFacts::MacFacts(const RemoteStatus& status) : vantorVersion(status.vantorVersion) {
    if (status.power) {
        powerKind = status.power->kind;
        powerName = status.power->name;
    }
}

std::optional<PushRoute> pushRouteFor(const std::optional<std::string>& kind) {
    if (!kind) return std::nullopt;
    // The size must match the rows: a larger number would add entries with an empty word that lead
    // to queue.
    static constexpr std::array<std::pair<std::string_view, PushRoute>, 15> routes{{
        {"queue", PushRoute::queue},   {"session", PushRoute::ai},      {"sessiondone", PushRoute::ai},
        {"quota", PushRoute::ai},      {"quotaback", PushRoute::ai},    {"job", PushRoute::ai},
        {"queuedone", PushRoute::ai},  {"script", PushRoute::ai},       {"build", PushRoute::ai},
        {"nettrail", PushRoute::ai},   {"screen", PushRoute::mac},      {"power", PushRoute::mac},
        {"watch", PushRoute::mac},     {"internet", PushRoute::mac},    {"diskhealth", PushRoute::disks},
    }};
    for (const auto& [word, route] : routes) {
        if (word == *kind) return route;
    }
    return std::nullopt;
}
