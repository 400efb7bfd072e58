#pragma once
// What a power figure measures: the UPS output, the machine's own draw, or the power
// the charger delivers. Written as its raw word, also as a JSON object key.

#include "VantorCore/Json/JsonCoding.hpp"

#include <array>
#include <map>
#include <optional>
#include <string_view>

enum class PowerMeasure { ups, mac, charger };

// Every measure, in its stored order.
inline constexpr std::array<PowerMeasure, 3> allPowerMeasures{PowerMeasure::ups, PowerMeasure::mac,
                                                              PowerMeasure::charger};

// "ups", "mac" or "charger".
std::string_view rawValue(PowerMeasure measure);
// Nothing for any other word.
std::optional<PowerMeasure> powerMeasureFrom(std::string_view raw);

void jsonEncode(Json::Writer& w, const PowerMeasure& measure);
// Throws JsonError on any other word.
void jsonDecode(const Json::Value& v, PowerMeasure& measure);

// Watt-hours by measure: a JSON object keyed by the measures' words. Unknown keys are
// skipped on reading.
void jsonEncode(Json::Writer& w, const std::map<PowerMeasure, double>& table);
void jsonDecode(const Json::Value& v, std::map<PowerMeasure, double>& table);
