#include "VantorCore/Simulators/SimHealth.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonWriter.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <utility>

namespace {

constexpr std::pair<SimHealth::State, std::string_view> stateNames[] = {
    {SimHealth::State::ok, "ok"},
    {SimHealth::State::notResponding, "notResponding"},
    {SimHealth::State::unavailable, "unavailable"},
};

}  // namespace

std::string_view rawValue(SimHealth::State state) {
    for (const auto& [s, raw] : stateNames) {
        if (s == state) return raw;
    }
    return "ok";
}

void jsonEncode(Json::Writer& w, const SimHealth::State& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, SimHealth::State& state) {
    const std::string raw = v.asText();
    for (const auto& [s, name] : stateNames) {
        if (name == raw) {
            state = s;
            return;
        }
    }
    throw Json::JsonError("unknown simulator service state");
}

// The clock's dates end about 292 years from 1970 either way, and the queue coder reads
// dates within 9e9 seconds of 1970; the earliest of those stands for the distant past.
Date SimHealth::distantPast() { return Clock::fromSecondsSince1970(-9e9); }

bool SimHealth::believedDown(Date now) const {
    return state == State::notResponding && Clock::secondsBetween(checked, now) < stale;
}

std::optional<SimHealth> SimHealth::load() { return load(VantorStore::directory()); }

std::optional<SimHealth> SimHealth::load(const std::filesystem::path& dataDirectory) {
    std::optional<std::string> text = Files::read(dataDirectory / "sim-health.json");
    if (!text) return std::nullopt;
    return Json::fromJson<SimHealth>(*text, Json::Form::queue);
}
