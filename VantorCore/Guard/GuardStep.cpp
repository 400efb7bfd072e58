// The guard's decision over one sample, phase by phase, and the owner's resume of a
// paused tree.

#include "VantorCore/Guard/GuardStep.hpp"

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Guard/GuardSelection.hpp"
#include "VantorCore/Guard/GuardStepPhases.hpp"
#include "VantorCore/Guard/GuardStepScene.hpp"
#include "VantorCore/Guard/GuardStepTiming.hpp"
#include "VantorCore/Guard/MemoryCeilings.hpp"

#include <algorithm>

using namespace GuardStepTiming;
using namespace GuardStepPhases;

namespace {

std::vector<std::int32_t> pidsOfTrees(const std::vector<OverloadGuard::Paused>& trees) {
    std::vector<std::int32_t> pids;
    for (const OverloadGuard::Paused& tree : trees) pids.insert(pids.end(), tree.pids.begin(), tree.pids.end());
    return pids;
}

// The ceiling phase comes first: its events lead the step's (after a `slowed`), and it
// runs before the enabled check, so switching the guard off lifts the owner's ceilings.
void limitMemory(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, bool enabled,
                 std::int64_t ceilingMB, std::int64_t guestCeilingMB) {
    const MemoryCeilings::Sample sample{scene.live, GuardSelection::withoutOwn(scene.aiTasks),
                                        scene.guestOf};
    MemoryCeilings::Decision decision = MemoryCeilings::decide(record, sample, enabled, ceilingMB, guestCeilingMB);
    step.limit = std::move(decision.limit);
    step.unlimit = std::move(decision.unlimit);
    step.guestLimit = std::move(decision.guestLimit);
    step.ceilingMB = decision.ceilingMB;
    step.guestCeilingMB = decision.guestCeilingMB;
    for (MemoryCeilings::Hit& hit : decision.hits) {
        if (hit.guest) {
            step.events.push_back(OverloadGuard::Event::guestCeilingHit(std::move(hit.name), hit.bytes, *hit.guest));
        } else {
            step.events.push_back(OverloadGuard::Event::ceilingHit(std::move(hit.name), hit.bytes));
        }
    }
}

// Demoted pids and paused processes that exited are forgotten, and so are ended cooldowns.
void forgetTheDead(OverloadGuard& record, const std::set<std::int32_t>& live, Date now) {
    std::erase_if(record.demoted, [&](std::int32_t pid) { return !live.count(pid); });
    for (OverloadGuard::Paused& tree : record.paused) {
        std::erase_if(tree.pids, [&](std::int32_t pid) { return !live.count(pid); });
    }
    std::erase_if(record.paused, [](const OverloadGuard::Paused& tree) { return tree.pids.empty(); });
    std::erase_if(record.cooldowns, [&](const auto& entry) { return entry.second <= now; });
}

// The guard was switched off: everything goes back and the record starts afresh, except
// for the ceilings, which the ceiling phase has already settled, and the start ticks of
// the processes it acted on: carrying out this very step checks them before it continues
// a stopped process, and drops them once nothing is held.
void switchOff(OverloadGuard& record, OverloadGuard::Step& step) {
    step.restore = ascending(record.demoted);
    step.resume = pidsOfTrees(record.paused);
    if (record.slowing) {
        step.events.push_back(OverloadGuard::Event::restored(static_cast<std::int64_t>(record.demoted.size())));
    }
    for (const OverloadGuard::Paused& tree : record.paused) {
        step.events.push_back(OverloadGuard::Event::resumed(tree, false));
    }
    OverloadGuard fresh;
    fresh.limited = std::move(record.limited);
    fresh.ceilingMB = record.ceilingMB;
    fresh.guestCeilingMB = record.guestCeilingMB;
    fresh.aiDevices = std::move(record.aiDevices);
    fresh.startTicks = std::move(record.startTicks);
    record = std::move(fresh);
}

}  // namespace

OverloadGuard::Step OverloadGuard::step(LoadLevel level, std::string_view pressure, double swapOuts,
                                        const std::vector<ProcessSample>& tasks, bool enabled, std::int64_t ceilingMB,
                                        std::int64_t guestCeilingMB, bool simulators,
                                        const std::map<std::string, std::string>& deviceNames,
                                        const std::set<std::int32_t>& running,
                                        const std::optional<std::set<std::int32_t>>& guests, Date now,
                                        const std::function<int(std::int32_t)>& readyThreads) {
    Step step;
    const GuardStepScene scene = guardStepScene(*this, tasks, enabled, simulators, deviceNames, running, guests);
    limitMemory(*this, step, scene, enabled, ceilingMB, guestCeilingMB);
    forgetTheDead(*this, scene.live, now);
    if (!enabled) {
        switchOff(*this, step);
        return step;
    }

    noteHeat(*this, level, now);
    if (demotedAt) std::erase_if(*demotedAt, [&](const auto& entry) { return !demoted.count(entry.first); });
    if (holdOffUntil && *holdOffUntil <= now) holdOffUntil.reset();
    if (!slowing && !holdOffUntil && lasted(hotSince, now, heatBeforeSlowing)) {
        slowing = true;
        slowingSince = now;
    }
    const bool slowingAtStart = slowing;
    checkReadyThreads(*this, level, tasks, readyThreads);
    startOrEndRelease(*this, now);
    if (releasingSince) followChildren(*this, scene);
    releaseBatch(*this, step, scene, now);
    noteMemory(*this, pressure, swapOuts, now);
    continueTrees(*this, step, now);
    pauseLargest(*this, step, scene, now);
    liftProtected(*this, step, scene, slowingAtStart);
    demoteNew(*this, step, scene, now);
    return step;
}

OverloadGuard::Step OverloadGuard::resumeByOwner(std::int32_t root, Date now) {
    Step step;
    auto tree = std::find_if(paused.begin(), paused.end(), [&](const Paused& p) { return p.root == root; });
    if (tree == paused.end()) return step;
    step.resume = tree->pids;
    step.events.push_back(Event::resumed(*tree, false));
    cooldowns[root] = later(now, longestPause);
    paused.erase(tree);
    return step;
}
