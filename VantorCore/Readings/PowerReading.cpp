#include "VantorCore/Readings/PowerReading.hpp"

std::optional<PowerReading> PowerReading::current() { return std::nullopt; }

std::string_view rawValue(PowerReading::Kind kind) { return kind == PowerReading::Kind::ups ? "ups" : "battery"; }

void jsonEncode(Json::Writer& w, const PowerReading::Kind& kind) { w.text(rawValue(kind)); }

void jsonDecode(const Json::Value& v, PowerReading::Kind& kind) {
    std::string raw = v.asText();
    if (raw == "ups") kind = PowerReading::Kind::ups;
    else if (raw == "battery") kind = PowerReading::Kind::battery;
    else throw Json::JsonError("unknown power source kind");
}
