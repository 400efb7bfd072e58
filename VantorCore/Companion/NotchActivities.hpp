#pragma once
// Progress lines that scripts show in the notch companion app and on paired phones: one
// JSON array in "notch-activities.json" of the data directory, dates as seconds since
// 1970. Writers in every process take "notch-activities.lock" around each
// read-change-write and replace the file whole; readers take no lock. Every line
// expires by itself: a running one after its life, an ended one 600 s after its end.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Updates/ActivityLife.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct NotchActivity {
    enum class State { running, done, failed };

    std::string id;
    std::string title;                  // 1 to 120 characters
    std::optional<std::string> detail;  // 0 to 120 characters
    std::optional<std::int64_t> percent;  // 0 to 100
    State state = State::running;
    Date started{};
    Date updated{};
    Date expires{};

    friend bool operator==(const NotchActivity&, const NotchActivity&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("detail", self.detail)("percent", self.percent)("state", self.state)(
            "started", self.started)("updated", self.updated)("expires", self.expires);
    }
};

std::string_view stateWord(NotchActivity::State state);
void jsonEncode(Json::Writer& w, const NotchActivity::State& state);
void jsonDecode(const Json::Value& v, NotchActivity::State& state);

namespace NotchActivities {

// A change that could not be saved: the lock could not be taken, the file could not be
// read or written. The text reads "could not write notch-activities.json: REASON".
struct NotchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Refusal { noTitle, unknown, badPercent };
using Outcome = std::variant<NotchActivity, Refusal>;

inline constexpr double defaultLife = 1800;
inline constexpr double endedFor = 600;
inline constexpr double longestLife = 86400;
inline constexpr double shortestLife = 60;
inline constexpr std::size_t most = 20;
inline constexpr std::size_t longestText = 120;  // characters of a title, detail or id

// "notch-activities.json" in the data directory.
std::filesystem::path url();

// Control and format characters become spaces, blanks at the ends go, and at most 120
// characters (of at most 8 bytes each) are kept.
std::string clean(std::string_view text);

// The lines not expired at `now`, newest start first (equal starts in file order). A
// missing or undecodable file has none.
std::vector<NotchActivity> current(Date now, const std::filesystem::path& file);

// Puts up a running line at the end of the file, replacing one with the same id; at
// most `most` lines stay. Throws NotchError when the change could not be saved.
Outcome start(const std::optional<std::string>& id, std::string_view title, const std::optional<std::string>& detail,
              std::optional<std::int64_t> percent, std::optional<double> life, Date now,
              const std::filesystem::path& file);

// Changes the running line with exactly this id and moves its expiry on by the given
// life, else by its previous span. Throws NotchError.
Outcome update(const std::string& id, const std::optional<std::string>& title,
               const std::optional<std::string>& detail, std::optional<std::int64_t> percent,
               std::optional<double> life, Date now, const std::filesystem::path& file);

// Ends the running line with exactly this id as done (a percent becomes 100) or failed.
// Throws NotchError.
Outcome end(const std::string& id, bool failed, const std::optional<std::string>& detail, Date now,
            const std::filesystem::path& file);

}  // namespace NotchActivities
