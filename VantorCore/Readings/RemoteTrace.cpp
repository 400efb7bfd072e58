#include "VantorCore/Readings/RemoteTrace.hpp"

#include "VantorCore/Readings/LoadTrace.hpp"

RemoteTrace::RemoteTrace(const LoadTrace& loadTrace) {
    runs.reserve(loadTrace.runs.size());
    for (const LoadTrace::Run& run : loadTrace.runs) {
        runs.push_back({run.start, run.end, std::string(rawValue(run.level)), run.reason, run.reasonRu, run.reasonHe});
    }
    jobStarts.reserve(loadTrace.jobStarts.size());
    for (const LoadTrace::JobStart& start : loadTrace.jobStarts) jobStarts.push_back(start.date);
}

std::optional<Date> currentLevelSince(const RemoteTrace& trace) {
    if (trace.runs.empty()) return std::nullopt;
    auto first = trace.runs.end() - 1;
    while (first != trace.runs.begin() && (first - 1)->level == first->level) --first;
    return first->start;
}
