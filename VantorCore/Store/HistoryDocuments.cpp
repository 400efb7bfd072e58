#include "VantorCore/Store/HistoryDocuments.hpp"

#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace VantorStore {

namespace {

// The whole file when it is a regular file of at most `limit` bytes; nothing otherwise.
// The size is checked before reading and the read stops past the limit, so a file that
// grows meanwhile is refused too. Opening never blocks on a pipe.
std::optional<std::string> readAtMost(const fs::path& file, std::uint64_t limit) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

bool knownLevels(const LoadTrace& trace) {
    return std::all_of(trace.runs.begin(), trace.runs.end(),
                       [](const LoadTrace::Run& r) { return LoadTrace::severity(r.level).has_value(); });
}

}  // namespace

fs::path historyFile() { return directory() / "history.json"; }
fs::path traceFile() { return directory() / "trace.json"; }

void saveHistory(const MetricHistory& history) { saveHistory(history, historyFile()); }

void saveHistory(const MetricHistory& history, const fs::path& file) { writeJSON(history.points, file); }

MetricHistory loadHistory() { return loadHistory(historyFile()); }

MetricHistory loadHistory(const fs::path& file) {
    std::optional<std::vector<MetricHistory::Point>> points = readDocument<std::vector<MetricHistory::Point>>(file);
    if (!points) return MetricHistory();
    return MetricHistory(*points);
}

void saveTrace(const LoadTrace& trace) { saveTrace(trace, traceFile()); }

void saveTrace(const LoadTrace& trace, const fs::path& file) { writeJSON(trace, file); }

LoadTrace loadTrace(Date now) { return loadTrace(now, traceFile()); }

LoadTrace loadTrace(Date now, const fs::path& file) {
    LoadTrace trace;
    if (std::optional<std::string> bytes = readAtMost(file, largestTrace)) {
        std::optional<LoadTrace> decoded = Json::fromJson<LoadTrace>(*bytes, Json::Form::store);
        if (decoded && knownLevels(*decoded)) trace = std::move(*decoded);
    }
    trace.trim(now);
    return trace;
}

}  // namespace VantorStore
