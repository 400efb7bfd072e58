/*
 * Feeds a received status into two records: a sliding window of chart points and, where a trace
 * exists, a list of load-level runs. Appending the point comes first and acts as a gate: a status
 * turned away there is not passed on to the trace. Runs are compared with the newest one alone,
 * and old entries are dropped by the status's date, not by a clock.
 */
#include "RemoteCore/Wire/RemoteSeries.hpp"

#include <algorithm>
#include <chrono>

namespace RemoteSeries {

namespace {

using std::chrono::seconds;

constexpr auto minimumStep = seconds(1);
constexpr auto longestGap = seconds(30);
constexpr auto keptSpan = seconds(86'400);

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

RemoteMetrics::Point pointOf(const RemoteStatus& s) {
    RemoteMetrics::Point p;
    p.date = s.date;
    p.cpu = s.cpu;
    // 16 of 32 GiB gives 0.5; a total below 1 counts as 1, which prevents division by zero.
    p.memory = s.memoryUsed / std::max(1.0, s.memoryTotal);
    p.celsius = s.cpuCelsius;
    if (const std::optional<RemoteMonitor>& m = s.monitor) {
        p.cpuSystem = m->cpuSystem;
        p.netIn = m->netIn;
        p.netOut = m->netOut;
        p.diskRead = m->diskRead;
        p.diskWrite = m->diskWrite;
        if (m->gpuPercent) p.gpu = static_cast<double>(*m->gpuPercent) / 100.0;
        p.watts = m->watts;
    }
    return p;
}

// The first entry of a list, when there is one.
std::optional<std::string> firstOf(const std::optional<std::vector<std::string>>& list) {
    if (!list || list->empty()) return std::nullopt;
    return list->front();
}

}  // namespace

void append(RemoteMetrics& metrics, const RemoteStatus& status, double windowSeconds) {
    // An earlier date gives a negative difference and returns here too, so points are added in
    // date order.
    if (!metrics.points.empty() && status.date - metrics.points.back().date < minimumStep) return;
    metrics.points.push_back(pointOf(status));
    std::erase_if(metrics.points, [&](const RemoteMetrics::Point& p) { return secondsBetween(p.date, status.date) > windowSeconds; });
    if (metrics.trace) note(*metrics.trace, status);
}

void note(RemoteTrace& trace, const RemoteStatus& status) {
    RemoteTrace::Run next{status.date, status.date, status.level, std::nullopt, std::nullopt, std::nullopt};
    if (status.level != "ok") {
        next.reason = firstOf(status.reasonsEn);
        // Only this reason falls back on the wording for agents; a missing Russian or Hebrew one
        // stays empty.
        if (!next.reason && !status.reasons.empty()) next.reason = status.reasons.front();
        next.reasonRu = firstOf(status.reasonsRu);
        next.reasonHe = firstOf(status.reasonsHe);
    }
    if (!trace.runs.empty()) {
        RemoteTrace::Run& last = trace.runs.back();
        if (status.date <= last.end) return;
        if (status.date - last.end <= longestGap) {
            // Stretched before the levels are compared, so a change leaves no hole: an "ok" run
            // ending at 0 s and a "busy" status at 20 s give "ok" up to 20 and "busy" from 20.
            // After 40 s of silence the old end stands and the gap remains.
            last.end = status.date;
            if (last.level == next.level) {
                if (next.level != "ok") {
                    last.reason = next.reason;
                    last.reasonRu = next.reasonRu;
                    last.reasonHe = next.reasonHe;
                }
                trim(trace, status.date);
                return;
            }
        }
    }
    trace.runs.push_back(std::move(next));
    trim(trace, status.date);
}

void trim(RemoteTrace& trace, Date newest) {
    const Date cutoff = newest - keptSpan;
    std::erase_if(trace.runs, [&](const RemoteTrace::Run& r) { return r.end < cutoff; });
    std::erase_if(trace.jobStarts, [&](Date d) { return d < cutoff; });
}

}  // namespace RemoteSeries
