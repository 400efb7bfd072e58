/*
 * Turns a load trace into its plain record form, finds since when the latest level has held, and
 * builds a fixed sample trace.
 */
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
    // One step before end() exists because the empty case has returned. Gaps in time are ignored:
    // two "ok" runs with a pause between them count as one stretch.
    auto first = trace.runs.end() - 1;
    while (first != trace.runs.begin() && (first - 1)->level == first->level) --first;
    return first->start;
}

RemoteTrace RemoteTrace::sample(Date now, const std::string& level) {
    auto ago = [now](int seconds) { return now - std::chrono::seconds(seconds); };
    const bool calm = level == "ok";
    RemoteTrace trace;
    trace.runs = {
        {ago(7200), ago(2820), "ok", std::nullopt, std::nullopt, std::nullopt},
        {ago(2220), ago(480), "ok", std::nullopt, std::nullopt, std::nullopt},
        {ago(480), calm ? ago(120) : now, calm ? "busy" : level, "CPU 84%", "процессор 84%", "מעבד 84%"},
    };
    // With level "ok", currentLevelSince on the result gives now − 120 s; with "critical" it gives
    // now − 480 s.
    if (calm) trace.runs.push_back({ago(120), now, "ok", std::nullopt, std::nullopt, std::nullopt});
    trace.jobStarts = {ago(3300), ago(540), ago(180)};
    return trace;
}
