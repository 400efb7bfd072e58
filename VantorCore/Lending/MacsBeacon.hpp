#pragma once
// macs-state.json in the data directory: a short summary of the other machines paired
// with this one (reachable or not, load level with its reasons in three languages, AI
// tasks, queue counts), written for companion apps and trusted by a reader for two
// minutes after it was put together.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacsBeacon {

// The age up to which a reader trusts the file.
inline constexpr double freshFor = 120.0;
// The least time between two refreshes by the application.
inline constexpr double askEvery = 60.0;
// How far in the future `at` may lie and the state still be read.
inline constexpr double aheadAtMost = 5.0;

struct Mac {
    std::string id;
    std::string name;
    bool reachable = false;
    std::optional<std::string> level;   // "ok", "busy", "overloaded" or "critical"; absent when unreachable
    std::vector<std::string> reasons;   // English; empty when unreachable
    std::optional<std::vector<std::string>> reasonsRu;
    std::optional<std::vector<std::string>> reasonsHe;
    std::int64_t aiTasks = 0;
    std::optional<std::int64_t> queueRunning;
    std::optional<std::int64_t> queueWaiting;

    // `level` is "overloaded" or "critical".
    bool overloaded() const;
    // The reasons in a language: "ru" and "he" their own list when present, else the
    // English one; any other language the English one.
    const std::vector<std::string>& reasonsIn(std::string_view language) const;

    friend bool operator==(const Mac&, const Mac&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("reachable", self.reachable)("level", self.level)(
            "reasons", self.reasons)("reasonsRu", self.reasonsRu)("reasonsHe", self.reasonsHe)(
            "aiTasks", self.aiTasks)("queueRunning", self.queueRunning)("queueWaiting", self.queueWaiting);
    }
};

struct State {
    Date at;
    std::vector<Mac> macs;

    friend bool operator==(const State&, const State&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) { io("at", self.at)("macs", self.macs); }
};

// macs-state.json in the data directory.
std::filesystem::path url();

// Replaces the file at `file` with `state` in the store form (folders made as needed).
// A failed write leaves the old file and is not reported.
void write(const State& state, const std::filesystem::path& file);

// The state at `file`; absent when it cannot be read or decoded, when it is freshFor
// seconds old or older, or when `at` lies more than aheadAtMost seconds after `now`.
std::optional<State> load(Date now, const std::filesystem::path& file);

// The two time tests of load() on their own.
bool fresh(Date at, Date now);

}  // namespace MacsBeacon
