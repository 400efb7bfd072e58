// What the metric history and the load trace take from each snapshot and queue.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

namespace {

std::optional<std::string> first(const std::vector<std::string>& list) {
    if (list.empty()) return std::nullopt;
    return list.front();
}

// An absent list and an empty one both give nullopt, so callers need not tell them apart.
std::optional<std::string> first(const std::optional<std::vector<std::string>>& list) {
    return list ? first(*list) : std::nullopt;
}

}  // namespace

void MetricHistory::add(const VantorSnapshot& snapshot) { append(point(snapshot.metrics, snapshot.sensors)); }

void LoadTrace::add(const VantorSnapshot& snapshot) {
    const Assessment& a = snapshot.assessment;
    // The English reason wins; a.reasons stands in only when that list yields nothing. The Russian
    // and Hebrew reasons get no such fallback and may be passed absent.
    std::optional<std::string> reason = first(a.reasonsEn);
    if (!reason) reason = first(a.reasons);
    add(a.level, reason, first(a.reasonsRu), first(a.reasonsHe), snapshot.metrics.timestamp);
    addSample(snapshot.metrics, snapshot.sensors);
}

void LoadTrace::note(const std::vector<QueueTicket>& queue, Date now) {
    std::vector<RunningJob> running;
    for (const QueueTicket& t : queue) {
        if (t.state == QueueTicket::State::running) running.push_back(RunningJob{t.id, t.started, t.label});
    }
    // Called even when no ticket is running: a queue of two waiting tickets passes an empty list,
    // not the previous one.
    note(running, now);
}
