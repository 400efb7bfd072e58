// ceiling.log: one line per ceiling decision, the newest 500 kept.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <deque>
#include <string_view>

namespace {

constexpr size_t keptLines = 500;

// A name or reason may hold line breaks (a process can name itself anything); each
// decision must stay one line.
std::string oneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

}  // namespace

void OverloadGuard::logCeiling(std::int32_t pid, const std::string& name, std::int64_t megabytes, bool ok,
                               const std::string& why, Date now) {
    logCeiling(pid, name, megabytes, ok, why, now, VantorStore::directory());
}

void OverloadGuard::logCeiling(std::int32_t pid, const std::string& name, std::int64_t megabytes, bool ok,
                               const std::string& why, Date now, const std::filesystem::path& dataDirectory) {
    std::string line = IsoDate::format(now) + " pid " + std::to_string(pid) + " " + oneLine(name) + " " +
                       std::to_string(megabytes) + " MB " + (ok ? std::string("set") : "refused: " + oneLine(why));

    // The old lines are kept as bytes: a line this reader cannot decode is still kept.
    std::deque<std::string_view> lines;
    const std::string old = Files::read(dataDirectory / "ceiling.log").value_or("");
    for (std::string_view rest = old; !rest.empty();) {
        size_t end = rest.find('\n');
        std::string_view each = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (each.empty()) continue;
        lines.push_back(each);
        if (lines.size() >= keptLines) lines.pop_front();
    }
    lines.push_back(line);

    std::string text;
    for (std::string_view each : lines) text.append(each).push_back('\n');
    VantorStore::ensureDirectory(dataDirectory);
    Files::writeAtomically(dataDirectory / "ceiling.log", text);
}
