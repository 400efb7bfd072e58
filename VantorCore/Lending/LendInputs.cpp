/*
 * Turns the two level enums of a reading into their raw words and back, for JSON and for other
 * callers. One table per enum serves both directions, so encoding and decoding share the same
 * spelling.
 */
#include "VantorCore/Lending/LendInputs.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

// These words are what jsonEncode writes, so respelling one makes documents holding the old word
// fail to decode.
constexpr std::pair<Thermal, std::string_view> thermalNames[] = {
    {Thermal::nominal, "nominal"},
    {Thermal::fair, "fair"},
    {Thermal::serious, "serious"},
    {Thermal::critical, "critical"},
};

constexpr std::pair<MemoryPressureLevel, std::string_view> pressureNames[] = {
    {MemoryPressureLevel::normal, "normal"},
    {MemoryPressureLevel::warning, "warning"},
    {MemoryPressureLevel::critical, "critical"},
};

}  // namespace

std::string_view rawValue(Thermal level) { return RawNames::nameOf(thermalNames, level); }

std::optional<Thermal> thermalFrom(std::string_view raw) { return RawNames::valueOf(thermalNames, raw); }

void jsonEncode(Json::Writer& w, const Thermal& level) { w.text(rawValue(level)); }

void jsonDecode(const Json::Value& v, Thermal& level) {
    // The word is parsed into a local first, so an unknown one throws before `level` is touched
    // and the caller keeps its old value.
    auto parsed = thermalFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown thermal level");
    level = *parsed;
}

std::string_view rawValue(MemoryPressureLevel level) { return RawNames::nameOf(pressureNames, level); }

std::optional<MemoryPressureLevel> memoryPressureLevelFrom(std::string_view raw) {
    return RawNames::valueOf(pressureNames, raw);
}

void jsonEncode(Json::Writer& w, const MemoryPressureLevel& level) { w.text(rawValue(level)); }

void jsonDecode(const Json::Value& v, MemoryPressureLevel& level) {
    // As with Thermal, `level` changes only once the word is recognised.
    auto parsed = memoryPressureLevelFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown memory pressure level");
    level = *parsed;
}
