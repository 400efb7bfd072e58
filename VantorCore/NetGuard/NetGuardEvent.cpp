/*
 * Translates three enumerations to and from their JSON texts, with one table per enumeration
 * serving both directions so that what is written can be read back. Encoding goes through rawValue
 * and textOf, decoding through valueOf, which throws on a text it does not find.
 */
#include "VantorCore/NetGuard/NetGuardEvent.hpp"

#include <array>
#include <utility>

namespace NetGuardEventCoding {
namespace {

// These texts are the stored form: changing one makes JSON written earlier unreadable. The array
// size must grow with a new entry, or the table does not compile.
constexpr std::array<std::pair<NetGuardResult, std::string_view>, 4> results{{
    {NetGuardResult::ok, "ok"},
    {NetGuardResult::failed, "failed"},
    {NetGuardResult::portal, "portal"},
    {NetGuardResult::absent, "absent"},
}};

constexpr std::array<std::pair<NetGuardHealth, std::string_view>, 6> healths{{
    {NetGuardHealth::unknown, "unknown"},
    {NetGuardHealth::ok, "ok"},
    {NetGuardHealth::suspect, "suspect"},
    {NetGuardHealth::down, "down"},
    {NetGuardHealth::portal, "portal"},
    {NetGuardHealth::absent, "absent"},
}};

constexpr std::array<std::pair<NetGuardEvent::Kind, std::string_view>, 5> kinds{{
    {NetGuardEvent::Kind::failover, "failover"},
    {NetGuardEvent::Kind::back, "back"},
    {NetGuardEvent::Kind::manual, "manual"},
    {NetGuardEvent::Kind::allDown, "allDown"},
    {NetGuardEvent::Kind::restored, "restored"},
}};

// The view refers to a string literal and stays valid for the whole run. A value without an entry
// gives an empty text.
template <class E, std::size_t N> std::string_view textOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [e, text] : table) {
        if (e == value) return text;
    }
    return {};
}

// The match is exact, including case: "allDown" is found, "alldown" throws.
template <class E, std::size_t N> E valueOf(const std::array<std::pair<E, std::string_view>, N>& table, const Json::Value& v) {
    const std::string text = v.asText();
    for (const auto& [e, t] : table) {
        if (t == text) return e;
    }
    throw Json::JsonError("unknown value \"" + text + "\"");
}

}  // namespace
}  // namespace NetGuardEventCoding


std::string_view rawValue(NetGuardResult result) { return NetGuardEventCoding::textOf(NetGuardEventCoding::results, result); }
std::string_view rawValue(NetGuardHealth health) { return NetGuardEventCoding::textOf(NetGuardEventCoding::healths, health); }
std::string_view rawValue(NetGuardEvent::Kind kind) { return NetGuardEventCoding::textOf(NetGuardEventCoding::kinds, kind); }

void jsonEncode(Json::Writer& w, const NetGuardResult& result) { w.text(rawValue(result)); }
// valueOf throws before the assignment, so a failed decode leaves `result` as it was.
void jsonDecode(const Json::Value& v, NetGuardResult& result) { result = NetGuardEventCoding::valueOf(NetGuardEventCoding::results, v); }
void jsonEncode(Json::Writer& w, const NetGuardHealth& health) { w.text(rawValue(health)); }
void jsonDecode(const Json::Value& v, NetGuardHealth& health) { health = NetGuardEventCoding::valueOf(NetGuardEventCoding::healths, v); }
void jsonEncode(Json::Writer& w, const NetGuardEvent::Kind& kind) { w.text(rawValue(kind)); }
void jsonDecode(const Json::Value& v, NetGuardEvent::Kind& kind) { kind = NetGuardEventCoding::valueOf(NetGuardEventCoding::kinds, v); }
