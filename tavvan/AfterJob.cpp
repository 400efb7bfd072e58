#include "tavvan/AfterJob.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Queue/JobProbe.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/AsciiCase.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>
#include <cstdio>

namespace QueueWaiter {

namespace {


}  // namespace

void shutDownBootedSimulators(const std::set<std::string>& before, const std::set<std::string>& named,
                              std::optional<std::int32_t> agent, const std::string& ticket) {
    const std::optional<std::set<std::string>> after = SimLedger::bootedNow();
    if (!after) return;
    if (std::none_of(after->begin(), after->end(), [&](const std::string& key) { return !before.contains(key); }))
        return;

    const Date now = Clock::now();
    const std::vector<QueueTicket> tickets = JobQueue::current(now);
    const auto own = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) { return t.id == ticket; });
    const bool simulatorJob = own != tickets.end() && own->needsSimulator();
    if (!simulatorJob && named.empty()) return;

    const auto names = SimulatorDevices::simulatorNames(SimulatorDevices::devicesFolder(Paths::home()));
    auto nameTable = [&names] { return names; };
    std::set<std::string> others;
    const JobQueue::ParentTable parents = JobQueue::parentTable();
    for (const QueueTicket& other : tickets) {
        if (other.id == ticket || !isRunning(other) || !other.runsCommand.value_or(false)) continue;
        const auto use = JobProbe::simulatorUse(JobQueue::processTree(other.holder, parents), nameTable);
        for (const auto& [key, name] : use.devices) others.insert(key);  // upper case already
    }

    const std::vector<std::string> booted =
        SimLedger::bootedByJob(before, *after, named, SimLedger::current(now), others, agent, now);
    for (const std::string& key : booted) {
        std::string name = key;
        if (auto found = names.find(key); found != names.end()) name = found->second;
        else if (auto lowered = names.find(Text::lowerASCII(key)); lowered != names.end()) name = lowered->second;
        if (SimLedger::shutDown(key)) {
            tavvan::printError("tavvan: shut down the simulator «" + name +
                       "» the job booted (keep it next time with --keep-simulator)");
            VantorStore::log(VantorStore::Action{Clock::now(), "queue", "simulator_shutdown", 0, name, "booted by the job"});
        } else {
            tavvan::printError("tavvan: could not shut down the simulator «" + name +
                       "» (keep it next time with --keep-simulator)");
        }
    }
}

Ending ending(int status, std::optional<QueueRecord::Result> reason, const std::string& detail, double limit) {
    if (reason == QueueRecord::Result::stoppedSilent)
        return {"tavvan: stopped after " + detail +
                    "; exit 124. If it was working, run it again with --quiet-ok; if it hung, find out why before "
                    "running it again.",
                124};
    if (reason == QueueRecord::Result::simulatorDown)
        return {"tavvan: stopped: " + detail +
                    "; exit 69. Do not run it again now and do not kill CoreSimulator, simctl or simulators you did "
                    "not boot: simulator jobs wait in the queue until it answers again (the owner can restart it in "
                    "Tavrin Kelvane); `tavvan queue` shows when simulators are back.",
                69};
    if (reason == QueueRecord::Result::timedOut)
        return {"tavvan: stopped after " + QueueGuardSettings::spoken(limit) +
                    " by the time limit; exit 124. Give it more with --limit 4h, or --limit none.",
                124};
    return {"", status};
}

}  // namespace QueueWaiter
