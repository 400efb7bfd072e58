/*
 * Converts notice kinds to and from their JSON text through one shared table, so both directions
 * agree.
 */
#include "VantorCore/Power/PowerEvent.hpp"

#include <array>
#include <string>
#include <utility>

namespace powerEvent {
namespace {

// A new kind needs a row here: without one it would be written as "lost", and its own name would
// be refused when read.
constexpr std::array<std::pair<PowerEvent::Kind, std::string_view>, 6> names{{
    {PowerEvent::Kind::lost, "lost"},
    {PowerEvent::Kind::low, "low"},
    {PowerEvent::Kind::shutdown, "shutdown"},
    {PowerEvent::Kind::back, "back"},
    {PowerEvent::Kind::wasOut, "wasOut"},
    {PowerEvent::Kind::batteryLow, "batteryLow"},
}};

}  // namespace
}  // namespace powerEvent

std::string_view rawValue(PowerEvent::Kind kind) {
    for (const auto& [k, name] : powerEvent::names) {
        if (k == kind) return name;
    }
    return "lost";
}

void jsonEncode(Json::Writer& w, const PowerEvent::Kind& kind) { w.text(rawValue(kind)); }

void jsonDecode(const Json::Value& v, PowerEvent::Kind& kind) {
    std::string raw = v.asText();
    for (const auto& [k, name] : powerEvent::names) {
        if (name == raw) {
            kind = k;
            return;
        }
    }
    // The caller's kind is still unchanged at this point.
    throw Json::JsonError("unknown power notice kind");
}
