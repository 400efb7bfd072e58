/*
 * Collects files not modified for 30 days from the user's log folder and the XDG state folder.
 * oldLogs starts one LogWalk per root, and both append to the same list, so the cap of 5000 holds
 * for the two together. The state folder also holds files that are not logs, so there a file must
 * pass isStateLogName as well.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace Cleanup {

namespace {

constexpr std::chrono::seconds oldLogAge{2592000};
constexpr int deepestLogLevel = 4;
constexpr std::size_t mostOldLogs = 5000;

bool digitsOnly(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

struct LogWalk {
    Date before;
    bool stateRules;  // the XDG state folder: log names only, database folders left alone
    std::vector<std::string>& found;

    bool full() const { return found.size() >= mostOldLogs; }

    // Goes depth first with the root as level 1: files in a fourth-level folder are still
    // examined, its subfolders are not entered.
    void walk(const std::string& folder, int level) {
        const auto names = entryNames(folder);
        if (!names) return;
        // Checked before any entry is handled, so the folder is left with everything below it.
        if (stateRules && std::any_of(names->begin(), names->end(),
                                      [](const std::string& name) { return name == "CURRENT" || name == "LOCK"; }))
            return;
        for (const std::string& name : *names) {
            if (full()) return;
            const std::string path = folder + "/" + name;
            struct stat st {};
            // lstat reports a link as a link, so links are neither entered nor collected.
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                if (level < deepestLogLevel) walk(path, level + 1);
                continue;
            }
            if (!S_ISREG(st.st_mode) || (stateRules && !isStateLogName(name))) continue;
            // An unreadable date falls back to the limit itself, which is not earlier than the
            // limit, so the file is left out.
            if (modificationDate(path).value_or(before) < before) found.push_back(path);
        }
    }
};

}  // namespace

// Accepts "app.log", "app.log.gz" and "app.log.2"; refuses "000123.log", whose stem is all digits,
// and "app.log.old", whose suffix is not.
bool isStateLogName(const std::string& name) {
    if (name.ends_with(".log")) return !digitsOnly(std::string_view(name).substr(0, name.size() - 4));
    if (name.ends_with(".log.gz")) return name.size() > 7;
    const std::size_t marker = name.rfind(".log.");
    return marker != std::string::npos && marker > 0 && digitsOnly(std::string_view(name).substr(marker + 5));
}

std::vector<std::string> oldLogs(Date now) {
    std::vector<std::string> found;
    const std::string logs = expandHome("~/Library/Logs");
    const std::string state = onResolvedHome(Paths::stateHome().lexically_normal().string());
    for (const auto& [root, stateRules] : {std::pair{logs, false}, std::pair{state, true}}) {
        if (found.size() >= mostOldLogs || !isFolder(root) || !isSafe(root)) continue;
        LogWalk{now - oldLogAge, stateRules, found}.walk(root, 1);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Cleanup
