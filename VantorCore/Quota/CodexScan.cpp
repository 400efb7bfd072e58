/*
 * Looks for the latest rate limits in the session logs without reading them all. Day folders are
 * taken by descending name, the logs of a day by modification time, and the tail of each log goes
 * to AIQuota::parseCodex. The search ends with the first day that gave a reading or when the file
 * budget is spent. The folder order follows the dates only while names sort like dates, as
 * zero-padded numbers do.
 */
#include "VantorCore/Quota/AIQuotaReader.hpp"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AIQuotaReader {

namespace {

constexpr std::size_t dayFolders = 3;
constexpr int filesPerScan = 12;
// With twelve files per scan, at most 6 MiB of log text is examined.
constexpr off_t tailBytes = 524288;

struct DatedFile {
    fs::path file;
    Date modified;
};

// A day folder takes one of the places even when it holds no logs.
std::vector<fs::path> newestDays(const fs::path& sessions) {
    std::vector<fs::path> days;
    for (const fs::path& year : listFolder(sessions))
        for (const fs::path& month : listFolder(year))
            for (const fs::path& day : listFolder(month))
                if (days.size() < dayFolders) days.push_back(day);
    return days;
}

std::vector<DatedFile> logsNewestFirst(const fs::path& day) {
    std::vector<DatedFile> files;
    for (const fs::path& entry : listFolder(day)) {
        if (entry.extension() != ".jsonl") continue;
        struct stat status {};
        // A log that vanished after the listing is skipped.
        if (::stat(entry.c_str(), &status) != 0) continue;
        const Date modified = Clock::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                                          static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
        files.push_back({entry, modified});
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const DatedFile& a, const DatedFile& b) { return a.modified > b.modified; });
    return files;
}

// The last tailBytes bytes of `file`; empty when it cannot be read.
std::string tailOf(const fs::path& file) {
    // O_NONBLOCK keeps the open from waiting on a named pipe; the check below then accepts regular
    // files only.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    std::string tail;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t size = status.st_size;
        // A file of 600000 bytes is read from 75712. The first line may then be cut, which the
        // parser skips as invalid JSON.
        const off_t start = size >= tailBytes ? size - tailBytes : 0;
        char buffer[65536];
        // Stops at the end of the file if it shrank, and at tailBytes if it grew meanwhile.
        for (off_t at = start; static_cast<off_t>(tail.size()) < tailBytes;) {
            const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
            if (got <= 0) break;
            const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(got), tailBytes - tail.size());
            tail.append(buffer, keep);
            at += got;
        }
    }
    ::close(fd);
    return tail;
}

}  // namespace

std::vector<fs::path> listFolder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // An error ends the loop without throwing and keeps the entries gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() > b.filename().string();
    });
    return entries;
}

std::optional<CodexFound> codexReading(const fs::path& sessions) {
    std::optional<CodexFound> found;
    int examined = 0;
    for (const fs::path& day : newestDays(sessions)) {
        for (const DatedFile& log : logsNewestFirst(day)) {
            // The count runs across all days, so once it is spent later days open nothing either.
            if (examined >= filesPerScan) break;
            // A log last changed at 11:50 is not opened once a reading from 12:00 is known, and it
            // does not use up the budget.
            if (found && log.modified <= found->at) continue;
            ++examined;
            std::optional<AIQuota::CodexReading> reading = AIQuota::parseCodex(tailOf(log.file));
            if (!reading) continue;
            const Date at = reading->at.value_or(log.modified);
            if (!found || at > found->at) found = CodexFound{std::move(reading->windows), at};
        }
        // An older day is tried only when the newer ones gave nothing.
        if (found) break;
    }
    return found;
}

}  // namespace AIQuotaReader
