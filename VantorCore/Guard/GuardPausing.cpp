// Pausing the largest AI tree while memory is in danger, and continuing paused trees
// once memory is safe again or the longest pause has run out.

#include "VantorCore/Guard/GuardSelection.hpp"
#include "VantorCore/Guard/GuardStepPhases.hpp"
#include "VantorCore/Guard/GuardStepTiming.hpp"

using namespace GuardStepTiming;

namespace GuardStepPhases {

// At most one of deadlySince and safeSince is set after a call. Swap-outs that are neither
// dangerous nor below the safe limit clear both, so neither a pause nor a safe resume can build up
// time there.
void noteMemory(OverloadGuard& record, std::string_view pressure, double swapOuts, Date now) {
    if (pressure == "critical" || swapOuts > dangerousSwapOuts) {
        // The start is written only when empty, so it marks the beginning of an unbroken spell;
        // rewriting it each time would keep the measured duration at zero.
        if (!record.deadlySince) record.deadlySince = now;
        record.safeSince.reset();
        return;
    }
    record.deadlySince.reset();
    if (swapOuts < safeSwapOuts) {
        if (!record.safeSince) record.safeSince = now;
    } else {
        record.safeSince.reset();
    }
}

void continueTrees(OverloadGuard& record, OverloadGuard::Step& step, Date now) {
    const bool safe = lasted(record.safeSince, now, safetyBeforeResume);
    std::vector<OverloadGuard::Paused> still;
    for (OverloadGuard::Paused& tree : record.paused) {
        const bool outlasted = Clock::secondsBetween(tree.since, now) >= OverloadGuard::longestPause;
        if (!outlasted && !safe) {
            still.push_back(std::move(tree));
            continue;
        }
        // Safety wins when both conditions hold: the tree then resumes without a cooldown.
        const bool byTime = !safe;
        step.resume.insert(step.resume.end(), tree.pids.begin(), tree.pids.end());
        // Must come before the event, which moves the tree away. An entry bars its root from
        // pauseLargest for as long as it stays in the map.
        if (byTime) record.cooldowns[tree.root] = later(now, OverloadGuard::longestPause);
        step.events.push_back(OverloadGuard::Event::resumed(std::move(tree), byTime));
    }
    record.paused = std::move(still);
}

void pauseLargest(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, Date now) {
    if (!lasted(record.deadlySince, now, dangerBeforePause) || !spaced(record.lastPause, now, pauseSpacing)) return;
    std::set<std::int32_t> excluded;
    for (const OverloadGuard::Paused& tree : record.paused) excluded.insert(tree.root);
    for (const auto& [root, until] : record.cooldowns) excluded.insert(root);
    std::set<std::int32_t> excludedWithJobs = excluded;
    excludedWithJobs.insert(scene.jobSimulatorRoots.begin(), scene.jobSimulatorRoots.end());

    // Trees rooted at a job simulator are spared in the first try and considered only when no
    // other tree qualifies.
    auto candidate = GuardSelection::pauseCandidate(scene.candidates, excludedWithJobs);
    if (!candidate) candidate = GuardSelection::pauseCandidate(scene.candidates, excluded);
    if (!candidate) return;

    std::string name = candidate->name;
    if (auto device = scene.deviceNames.find(candidate->root); device != scene.deviceNames.end()) name = device->second;
    OverloadGuard::Paused tree{candidate->root, std::move(name), candidate->pids, candidate->bytes, now};
    record.paused.push_back(tree);
    step.pause = tree.pids;
    step.events.push_back(OverloadGuard::Event::paused(std::move(tree)));
    record.lastPause = now;
    // A pause also starts slowing, but a slowing already under way keeps its start, from which
    // startOrEndRelease measures the longest slowing.
    if (!record.slowing) {
        record.slowing = true;
        record.slowingSince = now;
    }
}

}  // namespace GuardStepPhases
