/*
 * Keeps the simulator ledger current and shuts down devices that have sat idle. look() feeds
 * process samples, cached device names and running jobs into the stored ledger; shutDownIdle()
 * picks idle devices from a ledger and hands them to background_, where each is checked again with
 * stillIdle() against the latest ledger just before it is shut down. The map tried_ spaces out the
 * attempts and is guarded by lock_.
 */
#include "VantorCore/Simulators/SimKeeper.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/AsciiCase.hpp"

#include <algorithm>

SimKeeper::SimKeeper()
    : SimKeeper(Places{SimulatorDevices::devicesFolder(Paths::home()), VantorStore::directory()}) {}

SimKeeper::SimKeeper(Places places) : places_(std::move(places)) {}

// An empty cache covers nothing, even when no sample carries a udid, so look() then reads the
// names again.
bool SimKeeper::namesCover(const std::vector<ProcessSample>& all) const {
    if (names_.empty()) return false;
    for (const ProcessSample& s : all) {
        std::optional<std::string> udid = SimulatorDevices::simulatorUDID(s);
        if (udid && !names_.count(*udid)) return false;
    }
    return true;
}

std::optional<SimLedger> SimKeeper::look(const std::vector<ProcessSample>& all,
                                         const std::vector<QueueTicket>& tickets, Date now) {
    const bool simulatorRuns =
        std::any_of(all.begin(), all.end(), [](const ProcessSample& s) { return s.name == "launchd_sim"; });
    if (simulatorRuns) {
        // Names are read again once they exceed namesMaxAge, or sooner when a running simulator
        // has a udid the cache lacks, such as a device just created. With no launchd_sim running
        // the folder is not read and the old names stay in use.
        const bool fresh = Clock::secondsBetween(namesRead_, now) <= namesMaxAge;
        if (!fresh || !namesCover(all)) {
            namesRead_ = now;
            names_ = SimulatorDevices::simulatorNames(places_.devicesFolder);
        }
    }

    std::vector<SimLedger::Job> jobs;
    for (const QueueTicket& ticket : tickets) {
        // Tickets that name a runner are left out, so they do not count as jobs in the ledger.
        if (ticket.state == QueueTicket::State::running && !ticket.runner) jobs.emplace_back(ticket);
    }
    return SimLedger::change(places_.dataDirectory,
                             [&](SimLedger& ledger) { ledger.update(all, names_, jobs, now); });
}

void SimKeeper::shutDownIdle(const SimLedger& ledger, bool enabled, Date now, const std::optional<SimHealth>& health,
                             std::function<std::optional<SimLedger>()> latest,
                             std::function<bool(const std::string& udid)> shut) {
    if (!enabled) return;
    // Only a recent notResponding belief holds shutdowns back; a missing record or an unavailable
    // service does not.
    if (health && health->believedDown(now)) return;

    std::vector<SimLedger::Device> candidates;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const SimLedger::Device& device : ledger.idle(now)) {
            auto last = tried_.find(device.udid);
            if (last == tried_.end() || Clock::secondsBetween(last->second, now) >= retryAfter) {
                candidates.push_back(device);
            }
        }
        // Stamped before any shutdown runs, under the same lock as the selection, so a second call
        // cannot pick the same device meanwhile. A skipped or failed attempt therefore also waits
        // out retryAfter.
        for (const SimLedger::Device& device : candidates) tried_[device.udid] = now;
    }
    if (candidates.empty()) return;

    // The task owns copies of all it needs and does not capture this. Its now stays the time of
    // the call, however late the task runs.
    background_.async([candidates = std::move(candidates), now, latest = std::move(latest), shut = std::move(shut),
                       actions = places_.dataDirectory / "actions.jsonl"] {
        for (const SimLedger::Device& device : candidates) {
            // Fetched anew for each device, since the shutdowns before it take time in which a
            // device may come into use.
            std::optional<SimLedger> current = latest();
            if (!current || !stillIdle(device, *current, now)) continue;
            if (!shut(device.udid)) continue;
            VantorStore::appendAction(actions, VantorStore::Action{Clock::now(), "vantor", "simulator_shutdown", 0,
                                                                   device.name, "unused for 15 min"});
        }
    });
}

void SimKeeper::afterShutdowns(const std::function<void()>& work) { background_.sync(work); }

std::map<std::string, Date> SimKeeper::tried() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tried_;
}

bool stillIdle(const SimLedger::Device& device, const SimLedger& ledger, Date now) {
    auto found = ledger.devices.find(device.udid);
    if (found == ledger.devices.end()) return false;
    const SimLedger::Device& record = found->second;
    // A changed lastNamed means the device was used after it was chosen.
    if (!record.ai || record.inJob || record.lastNamed != device.lastNamed) return false;
    for (const SimLedger::Claim& claim : ledger.claims) {
        if (claim.at <= device.lastNamed) continue;
        // A claim without a key cannot be tied to one device, so it holds back every device last
        // named before it, whatever the claim's age.
        if (claim.key.empty()) return false;
        // The udid matches in either letter case, the device name only exactly.
        const bool names = Text::sameIgnoringASCIICase(claim.key, device.udid) || claim.key == record.name;
        if (names && Clock::secondsBetween(claim.at, now) <= SimLedger::idleAfter) return false;
    }
    return true;
}
