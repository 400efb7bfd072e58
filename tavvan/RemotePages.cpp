// The pages a paired device reads of the queue and of the action log.

#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "TermCore/Services/RemoteServices.hpp"
#include "VantorCore/Companion/NotchActivities.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"

namespace RemoteServices {

namespace {

constexpr std::size_t endedShown = 30;
constexpr int historyLines = 40;

// The word a device shows for a job that goes to or runs on a paired machine.
std::optional<std::string> remoteStateWord(const QueueTicket& ticket) {
    if (ticket.remoteState == RemoteState::lost) return "lost";
    if (ticket.remotePaused) return *ticket.remotePaused == "heat" ? "cooling" : "paused";
    if (ticket.remoteState) return std::string(rawValue(*ticket.remoteState));
    return std::nullopt;
}

// The notch activities still current at `now`, in their order; none when there is none.
std::optional<std::vector<RemoteScript>> scripts(Date now) {
    std::vector<RemoteScript> out;
    for (const NotchActivity& a : NotchActivities::current(now, NotchActivities::url()))
        out.push_back(RemoteScript{a.id, a.title, a.detail, a.percent, std::string(stateWord(a.state)), a.started});
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

RemoteQueueJob queueJob(const QueueTicket& ticket, const std::optional<SimHealth>& health, Date now) {
    RemoteQueueJob job;
    job.id = ticket.id;
    job.project = ticket.project();
    job.label = ticket.label;
    job.running = ticket.state == QueueTicket::State::running;
    job.since = ticket.started.value_or(ticket.created);
    if (ticket.silentSeconds) job.silentMinutes = *ticket.silentSeconds / 60;
    job.runnerName = ticket.runnerName;
    job.remoteState = remoteStateWord(ticket);
    job.guest = ticket.guest;
    if (JobQueue::waitsForSimulators(ticket, health, now)) job.waitsForSimulators = true;
    if (!job.running) job.waitReason = ticket.waitReason;
    job.waitCount = ticket.waitCount;
    return job;
}

std::vector<RemoteAction> actionHistory() {
    std::vector<RemoteAction> out;
    for (const VantorStore::Action& a : VantorStore::recentActions(historyLines))
        out.push_back(RemoteAction{a.date, a.actor, a.kind, a.name, a.detail});
    return out;
}

RemoteQueue queuePage(const HostParts& host) {
    const Date now = Clock::now();
    const std::optional<SimHealth> health = SimHealth::load();
    RemoteQueue page;
    if (host.quota) page.quota = host.quota->remoteQuota(now, AIQuota::knownProviders());
    for (const QueueTicket& ticket : JobQueue::shown(JobQueue::current(now), now))
        page.jobs.push_back(queueJob(ticket, health, now));
    for (const QueueRecord& record : JobQueue::history(now)) {
        if (page.ended.size() == endedShown) break;
        page.ended.push_back(RemoteQueueEnded{record.id, record.project(), record.label, std::string(rawValue(record.result)),
                                              record.status, record.created, record.started, record.ended, record.runnerName});
    }
    if (health && health->believedDown(now)) page.simulatorsDownSince = health->since.value_or(now);
    page.simulators = simulators(now);
    page.scripts = scripts(now);
    return page;
}

}  // namespace RemoteServices
