/*
 * Keeps the trail's files under one folder of the store: it builds their paths, replaces a file's
 * content in one step and clears out what has aged. A write goes to a temporary file that is
 * synced and then renamed over the target, after which the folder is synced too. Day keys have a
 * fixed width with the year first, so listing and pruning compare them as plain strings.
 */
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include "Platform/Files.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace NetTrailFiles {

namespace {

constexpr int setAsideKept = 3;

// A rename changes an entry in the folder, so the folder needs its own fsync for the new name to
// survive a crash; if it cannot be opened, that step is skipped.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The pid keeps two processes writing the same file off each other's temporary; two writes of one
// file inside a process share the name and must not overlap.
fs::path temporaryFor(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

bool isTemporary(const std::string& name) { return name.size() > 5 && name[0] == '.' && name.ends_with(".tmp"); }

// The set-aside copies of `name` in `folder` ("NAME.bad-<time>[.n]"), oldest first.
std::vector<fs::path> asideCopies(const fs::path& folder, const std::string& name) {
    const std::string prefix = name + ".bad-";
    std::vector<std::pair<std::pair<long long, long long>, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (!n.starts_with(prefix)) continue;
        long long time = 0, count = 0;
        // Parsed as numbers because text order would put ".10" before ".2"; a copy without a
        // counter keeps 0 and sorts ahead of numbered ones with the same time.
        std::sscanf(n.c_str() + prefix.size(), "%lld.%lld", &time, &count);
        found.push_back({{time, count}, it->path()});
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& [order, path] : found) out.push_back(std::move(path));
    return out;
}

// Uses lstat so that a link is judged by its own age, not its target's.
bool olderThanADay(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::time(nullptr) - st.st_mtime > 86400;
}

}  // namespace

fs::path directory() { return VantorStore::directory() / "nettrail"; }
fs::path days() { return directory() / "days"; }
fs::path known() { return directory() / "known-owners.json"; }
fs::path knownCopy() { return directory() / "known-owners.copy.json"; }
fs::path names() { return directory() / "names.json"; }
fs::path health() { return directory() / "health.json"; }

fs::path day(std::string_view key, const fs::path& folder) { return folder / (std::string(key) + ".json"); }

std::string dayString(int year, int month, int day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::string dayString(Date date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) return dayString(0, 0, 0);
    return dayString(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void writeBytes(std::string_view bytes, const fs::path& file) {
    const fs::path folder = file.parent_path();
    Files::createDirectories(folder, 0700);
    ::chmod(directory().c_str(), 0700);
    ::chmod(folder.c_str(), 0700);

    // A leftover of an earlier writer with this pid, or anything planted there, goes
    // first (a link as a link); the new file is then made here or not at all.
    const fs::path temp = temporaryFor(file);
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The umask can take bits from the mode given to open, so it is set again on the descriptor.
    bool ok = ::fchmod(fd, 0600) == 0 && Files::writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Close stands first in the expression so the descriptor is released even after a failed step,
    // and its own error counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return;
    }
    syncFolder(folder);
}

std::optional<std::string> readBytes(const fs::path& file) { return Files::readRegular(file, Files::largestRead); }

void setAside(const fs::path& file) {
    if (!Files::exists(file) || !VantorStore::setAside(file)) return;
    std::vector<fs::path> copies = asideCopies(file.parent_path(), file.filename().string());
    // Adding on the left avoids an unsigned wrap with fewer than three copies; with five, indexes
    // 0 and 1 go and the newest three stay.
    for (std::size_t i = 0; i + setAsideKept < copies.size(); ++i) Files::remove(copies[i]);
}

std::optional<NetTrailDay> loadDay(std::string_view key) { return read<NetTrailDay>(day(key, days())); }

std::vector<std::string> dayList(const fs::path& folder) {
    std::vector<std::string> keys;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() == 15 && name.ends_with(".json")) keys.push_back(name.substr(0, 10));
    }
    std::sort(keys.begin(), keys.end(), std::greater<>());
    return keys;
}

void prune(Date now, const fs::path& folder) {
    // With `now` on 31 January the cutoff is 1 January: that day goes, and 2 to 31 January, thirty
    // days, stay.
    const std::string cutoff = dayString(now - std::chrono::seconds(keepDays * 86400));
    for (const std::string& key : dayList(folder)) {
        if (key > cutoff) continue;
        Files::remove(day(key, folder));
    }
    // Set-aside copies of pruned days, and temporary files a writer left behind.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The size test comes first because `compare` throws when its start lies past the end of a
        // short name.
        bool oldAside = name.size() > 15 && name.compare(10, 10, ".json.bad-") == 0 && name.substr(0, 10) <= cutoff;
        if (oldAside || (isTemporary(name) && olderThanADay(it->path()))) Files::remove(it->path());
    }
}

void deleteAll() { TreeRemover::removeTree(VantorStore::directory(), "nettrail"); }

}  // namespace NetTrailFiles
