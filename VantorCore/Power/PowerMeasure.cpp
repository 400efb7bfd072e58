/*
 * Converts power measures to and from their words, as JSON text and as object keys. Both
 * directions rest on rawValue, so reading accepts exactly the words that writing produces.
 */
#include "VantorCore/Power/PowerMeasure.hpp"

#include <string>

std::string_view rawValue(PowerMeasure measure) {
    switch (measure) {
    case PowerMeasure::ups: return "ups";
    case PowerMeasure::mac: return "mac";
    case PowerMeasure::charger: return "charger";
    }
    return "ups";
}

std::optional<PowerMeasure> powerMeasureFrom(std::string_view raw) {
    for (PowerMeasure m : allPowerMeasures)
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

void jsonEncode(Json::Writer& w, const PowerMeasure& measure) { w.text(rawValue(measure)); }

void jsonDecode(const Json::Value& v, PowerMeasure& measure) {
    const std::string raw = v.asText();
    std::optional<PowerMeasure> m = powerMeasureFrom(raw);
    // Throws before the assignment, so the caller's measure keeps its old value.
    if (!m) throw Json::JsonError("unknown power measure \"" + raw + "\"");
    measure = *m;
}

void jsonEncode(Json::Writer& w, const std::map<PowerMeasure, double>& table) {
    w.beginObject();
    // The map iterates in enum order, so keys come out as ups, mac, charger whatever the insertion
    // order.
    for (const auto& [measure, value] : table) {
        w.key(rawValue(measure));
        w.real(value);
    }
    w.endObject();
}

void jsonDecode(const Json::Value& v, std::map<PowerMeasure, double>& table) {
    table.clear();
    for (const auto& [key, value] : v.members())
        if (std::optional<PowerMeasure> m = powerMeasureFrom(key)) table[*m] = value.asReal();
}
