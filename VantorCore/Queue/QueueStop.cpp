// The owner's stop of a running job and the ending of the processes behind it.

#include "VantorCore/Queue/QueueOperations.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/JobProbe.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace JobQueue {

namespace {

// The holder is still the process that joined, and it is the user's own.
bool mayEnd(const QueueTicket& ticket) {
    std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(ticket.holder);
    if (!ticks || (ticket.holderStart && *ticks != *ticket.holderStart)) return false;
    std::optional<std::uint32_t> owner = ProcessSignals::owner(ticket.holder);
    return owner && *owner == ::geteuid();
}

void endTree(const QueueTicket& ticket, double grace) {
    std::vector<std::int32_t> tree = processTree(ticket.holder, parentTable());
    JobProbe::StartTimes recorded = JobProbe::startTimes(tree);
    if (ticket.holderStart) recorded[ticket.holder] = *ticket.holderStart;
    std::vector<std::uint64_t> ticks;
    for (std::int32_t pid : tree) ticks.push_back(recorded[pid]);
    terminate(tree, ticks);

    // The delayed kill lives as long as this process does, as a job stopped by it would.
    const double wait = std::isfinite(grace) ? std::clamp(grace, 0.0, 86'400.0) : 0.0;
    std::thread([recorded, wait] {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        JobProbe::killIfStill(recorded);
    }).detach();
}

}  // namespace

bool stop(const std::string& id, double grace, Date now) {
    std::optional<QueueTicket> stopped;
    change([&](std::vector<QueueTicket>& tickets) {
        auto it = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) {
            return t.id == id && t.state == QueueTicket::State::running;
        });
        if (it == tickets.end()) return;
        appendHistory({QueueRecord(*it, now, QueueRecord::Result::removed)}, now);
        stopped = *it;
        tickets.erase(it);
    });
    if (!stopped) return false;
    if (stopped->runsCommand == true && stopped->holder >= 2 && mayEnd(*stopped)) endTree(*stopped, grace);
    return true;
}

}  // namespace JobQueue
