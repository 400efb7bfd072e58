#pragma once
// Where the network trail lives (nettrail/ in the data directory) and how its files are
// written and read: whole, through a hidden ".NAME.PID.tmp" beside the target, synced and
// renamed, readable only by the user. Writing never reports; reading gives nothing for a
// missing, unreadable, oversized or undecodable file.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NetTrailFiles {

namespace fs = std::filesystem;

// Day files live for this many calendar days, today included.
inline constexpr int keepDays = 30;

fs::path directory();
fs::path days();
fs::path known();
fs::path knownCopy();
fs::path names();
fs::path health();
fs::path day(std::string_view key, const fs::path& folder);

// "YYYY-MM-DD" of the date in the local calendar (TZ).
std::string dayString(Date date);
std::string dayString(int year, int month, int day);

// Writes encoded bytes as the file's whole content (mode 0600; nettrail and the file's
// folder made or set to 0700). A failed write leaves the previous file as it was.
void writeBytes(std::string_view bytes, const fs::path& file);
std::optional<std::string> readBytes(const fs::path& file);

// Renames a file that is there but does not decode to "NAME.bad-<time>", keeping the
// three newest such copies of that name.
void setAside(const fs::path& file);

template <class T> void write(const T& value, const fs::path& file) {
    if (std::optional<std::string> bytes = Json::toJson(value, Json::Form::store)) writeBytes(*bytes, file);
}

template <class T> std::optional<T> read(const fs::path& file) {
    std::optional<std::string> bytes = readBytes(file);
    if (!bytes) return std::nullopt;
    return Json::fromJson<T>(*bytes, Json::Form::store);
}

// For a file about to be rewritten: one that is there but cannot be read or decoded is
// set aside first, so the rewrite does not destroy it.
template <class T> std::optional<T> readForChange(const fs::path& file) {
    if (std::optional<T> value = read<T>(file)) return value;
    setAside(file);
    return std::nullopt;
}

std::optional<NetTrailDay> loadDay(std::string_view key);

// Day keys of the folder's day files ("YYYY-MM-DD.json", 15 characters), newest first.
std::vector<std::string> dayList(const fs::path& folder);

// Removes the day files of the cut-off day (30 days before `now`) and older, with their
// set-aside copies, and temporary files left for more than a day.
void prune(Date now, const fs::path& folder);

// Removes the nettrail folder; links inside go as links.
void deleteAll();

}  // namespace NetTrailFiles
