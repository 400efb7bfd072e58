// What the ledger answers: the devices no job accounts for, idle ones, taken slots, and
// the devices a finished job booted.

#include "VantorCore/Simulators/SimLedger.hpp"

#include "VantorCore/Queue/QueueTicket.hpp"

#include <algorithm>

// A ticket whose runsCommand is absent counts as a turn, just like one where it is false.
SimLedger::Job::Job(const QueueTicket& ticket)
    : holder(ticket.holder), agent(ticket.agent), turnOnly(ticket.runsCommand != std::optional<bool>(true)) {}

std::vector<SimLedger::Device> SimLedger::outside() const {
    std::vector<Device> found;
    for (const auto& [udid, device] : devices) {
        if (device.outside()) found.push_back(device);
    }
    // The map yields udid order, and the stable sort keeps it among devices of the same name.
    std::stable_sort(found.begin(), found.end(), [](const Device& a, const Device& b) { return a.name < b.name; });
    return found;
}

std::vector<SimLedger::Device> SimLedger::idle(Date now) const {
    std::vector<Device> found = outside();
    // Exactly 900 s without being addressed already counts as idle.
    std::erase_if(found, [now](const Device& d) { return Clock::secondsBetween(d.lastNamed, now) < idleAfter; });
    return found;
}

int SimLedger::takenSlots(std::optional<std::int32_t> agent, Date now) const {
    if (Clock::secondsBetween(updated, now) > stale) return 0;
    const std::vector<Device> held = outside();
    return static_cast<int>(std::count_if(held.begin(), held.end(), [agent](const Device& d) {
        // A device without a known agent counts against everyone. With outside devices held by
        // agents 12, 12 and none, agent 12 gets 1, while a caller without an agent gets 3.
        return !agent || !d.agent || *d.agent != *agent;
    }));
}

std::vector<std::string> SimLedger::bootedByJob(const std::set<std::string>& before, const std::set<std::string>& after,
                                                const std::set<std::string>& named,
                                                const std::optional<SimLedger>& ledger,
                                                const std::set<std::string>& others,
                                                std::optional<std::int32_t> agent, Date now) {
    if (!ledger || Clock::secondsBetween(ledger->updated, now) > stale) return {};
    // Without this check an absent agent would equal the absent agent of a record below, and
    // devices of unknown origin would be returned.
    if (named.empty() && !agent) return {};
    std::vector<std::string> kept;  // a set's order: ascending
    for (const std::string& udid : after) {
        // A device that ran before the job, or is listed in `others`, is never returned, even when
        // the job named it.
        if (before.count(udid) || others.count(udid)) continue;
        auto record = ledger->devices.find(udid);
        if (record == ledger->devices.end() || !record->second.ai) continue;
        // Names given by the job decide alone, and the agent is compared only when there are none.
        // With A and B newly booted and marked AI, naming A returns A, even if both records carry
        // the job's agent.
        const bool ours = named.empty() ? record->second.agent == agent : named.count(udid) > 0;
        if (ours) kept.push_back(udid);
    }
    return kept;
}
