#pragma once
// Eight days of quota readings per window ("quota-history.json" in the data directory)
// and the run-out forecast made from them. Nothing is kept in memory between calls.

#include "Platform/Clock.hpp"
#include "VantorCore/Quota/AIQuota.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AIQuotaHistory {

namespace fs = std::filesystem;

// The age limit of a point: eight days.
inline constexpr double keptFor = 691200;

// One reading of one window.
struct Point {
    std::string key;
    Date at;
    int remaining = 0;
    std::optional<Date> resets;

    friend bool operator==(const Point&, const Point&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("key", self.key)("at", self.at)("remaining", self.remaining)("resets", self.resets);
    }
};

// What the pace of a window says.
struct Forecast {
    enum class Kind {
        runsOut,  // used up at `at`, before the window resets
        lasts,    // lasts until it resets
    };
    Kind kind = Kind::lasts;
    std::optional<Date> at;

    static Forecast runsOut(Date when) { return {Kind::runsOut, when}; }
    static Forecast lasts() { return {Kind::lasts, std::nullopt}; }
    friend bool operator==(const Forecast&, const Forecast&) = default;
};

// "quota-history.json" in the data directory.
fs::path url();

// The provider id, "|", then the window's id: "claude|week|model-x".
std::string key(const std::string& provider, const AIQuota::Window& window);

// The points of `file` in file order; empty when it is missing or undecodable.
std::vector<Point> load(const fs::path& file);

// Adds an error-free reading's windows that are newer than what the file holds, drops
// points eight days old or older and writes the file when anything changed. A file that
// exists but cannot be decoded is set aside before it is replaced. Failures are silent.
void record(const AIQuota::Provider& provider, Date now, const fs::path& file);

// The points of `key`, oldest first.
std::vector<Point> series(const std::string& key, const std::vector<Point>& points);

// Whether the window runs out before it resets at the pace of its current period;
// nothing when there is too little recent evidence.
std::optional<Forecast> forecast(const AIQuota::Window& window, const std::string& provider,
                                 const std::vector<Point>& points, Date now);

}  // namespace AIQuotaHistory
