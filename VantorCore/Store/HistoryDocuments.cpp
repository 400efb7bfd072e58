/*
 * Saves and loads the metric history and the load trace as whole JSON documents. Loading falls
 * back to an empty value instead of reporting an error, so a caller cannot tell a missing file
 * from one that does not decode.
 */
#include "VantorCore/Store/HistoryDocuments.hpp"

#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <optional>
#include <string>

namespace VantorStore {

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
    if (std::optional<std::string> bytes = Files::readRegular(file, largestTrace)) {
        std::optional<LoadTrace> decoded = Json::fromJson<LoadTrace>(*bytes, Json::Form::store);
        // Decoding goes into a separate value, so a failed one leaves the trace empty rather than
        // half filled.
        if (decoded) trace = std::move(*decoded);
    }
    // Runs on the empty trace too: what was stored may have aged since it was saved.
    trace.trim(now);
    return trace;
}

}  // namespace VantorStore
