#pragma once
// The shared belief about whether the simulator service still answers, kept in
// sim-health.json so that every process sees the same state.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct SimHealth {
    enum class State {
        ok,             // "ok"
        notResponding,  // "notResponding"
        unavailable,    // "unavailable"
    };

    // One booted device that a caller asked about.
    struct Device {
        std::string name;
        std::int64_t misses = 0;
        bool down = false;
        std::optional<Date> since;
        Date checked{};
        std::optional<std::int32_t> probePID;
        std::optional<std::uint64_t> probeStart;

        bool operator==(const Device&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("misses", self.misses)("down", self.down)("since", self.since)(
                "checked", self.checked)("probePID", self.probePID)("probeStart", self.probeStart);
        }
    };

    // A not-responding state older than this many seconds is no longer believed.
    static constexpr double stale = 600.0;

    State state = State::ok;
    std::optional<Date> since;  // when the current bad state began
    Date checked = distantPast();
    std::int64_t misses = 0;
    std::optional<std::string> detail;
    std::map<std::string, Device> devices;
    std::optional<std::int32_t> probePID;
    std::optional<std::uint64_t> probeStart;

    bool operator==(const SimHealth&) const = default;

    // The earliest date the records hold, the `checked` of a fresh record.
    static Date distantPast();

    // The state is not responding and was checked less than `stale` seconds before `now`.
    bool believedDown(Date now) const;

    // The record of sim-health.json in the data directory; absent when it is missing or
    // does not decode whole.
    static std::optional<SimHealth> load();
    static std::optional<SimHealth> load(const std::filesystem::path& dataDirectory);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("state", self.state)("since", self.since)("checked", self.checked)("misses", self.misses)(
            "detail", self.detail)("devices", self.devices)("probePID", self.probePID)("probeStart", self.probeStart);
    }
};

std::string_view rawValue(SimHealth::State state);
void jsonEncode(Json::Writer& w, const SimHealth::State& state);
// Throws JsonError on any text but the three raw values.
void jsonDecode(const Json::Value& v, SimHealth::State& state);
