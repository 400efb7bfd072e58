// Slowing AI work while the machine is overloaded, and giving it back tree by tree once
// it is calm again or the slowing has lasted too long.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Guard/GuardSelection.hpp"
#include "VantorCore/Guard/GuardStepPhases.hpp"
#include "VantorCore/Guard/GuardStepTiming.hpp"

using namespace GuardStepTiming;

namespace GuardStepPhases {

void noteHeat(OverloadGuard& record, LoadLevel level, Date now) {
    if (level < LoadLevel::overloaded) {
        record.hotSince.reset();
        if (!record.calmSince) record.calmSince = now;
    } else {
        if (!record.hotSince) record.hotSince = now;
        record.calmSince.reset();
    }
}

// Demoted processes that still have threads waiting to run mean the machine is not calm.
void checkReadyThreads(OverloadGuard& record, LoadLevel level, const std::vector<ProcessSample>& tasks,
                       const std::function<int(std::int32_t)>& readyThreads) {
    if (!record.slowing || level <= LoadLevel::ok) return;
    long long total = 0;
    if (readyThreads) {
        for (std::int32_t pid : record.demoted) total += readyThreads(pid);
    } else {
        for (const ProcessSample& sample : tasks) {
            if (record.demoted.count(sample.pid)) total += sample.readyThreads.value_or(0);
        }
    }
    if (total >= busyReadyThreads) record.calmSince.reset();
}

void startOrEndRelease(OverloadGuard& record, Date now) {
    if (record.slowing && record.paused.empty() && !record.releasingSince) {
        if (lasted(record.slowingSince, now, longestSlowing)) {
            record.releasingSince = now;
            record.lastRelease.reset();
            record.holdOffUntil = later(now, holdOff);
        } else if (lasted(record.calmSince, now, calmBeforeRelease)) {
            record.releasingSince = now;
            record.lastRelease.reset();
        }
    }
    if (record.releasingSince && !record.holdOffUntil && lasted(record.hotSince, now, heatBeforeSlowing)) {
        record.releasingSince.reset();
        record.releasedCount.reset();
    }
}

// Children started by demoted processes inherit background priority: they are recorded
// as demoted, with their parent's time, so they are released with their tree.
void followChildren(OverloadGuard& record, const GuardStepScene& scene) {
    for (bool added = true; added;) {
        added = false;
        for (const ProcessSample& process : scene.eligible) {
            if (record.demoted.count(process.pid) || scene.protectedPids.count(process.pid)) continue;
            if (!record.demoted.count(process.ppid)) continue;
            record.demoted.insert(process.pid);
            added = true;
            if (record.demotedAt) {
                auto parent = record.demotedAt->find(process.ppid);
                if (parent != record.demotedAt->end()) (*record.demotedAt)[process.pid] = parent->second;
            }
        }
    }
}

void releaseBatch(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, Date now) {
    if (!record.releasingSince || !record.paused.empty() || !spaced(record.lastRelease, now, releaseSpacing)) return;
    record.lastRelease = now;
    const std::set<std::int32_t> batch = GuardSelection::releaseGroup(
        scene.candidates, record.demoted, record.demotedAt.value_or(std::map<std::int32_t, Date>{}));
    if (!batch.empty()) {
        step.restore = ascending(batch);
        for (std::int32_t pid : batch) record.demoted.erase(pid);
        record.releasedCount = record.releasedCount.value_or(0) + static_cast<std::int64_t>(batch.size());
    }
    if (record.demoted.empty()) {
        step.events.push_back(OverloadGuard::Event::restored(record.releasedCount.value_or(0)));
        record.slowing = false;
        record.slowingSince.reset();
        record.releasingSince.reset();
        record.lastRelease.reset();
        record.releasedCount.reset();
    }
}

// A running queued job has its turn: its processes go back to normal priority.
void liftProtected(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, bool slowingAtStart) {
    std::set<std::int32_t> back;
    for (std::int32_t pid : scene.protectedPids) {
        if (record.demoted.erase(pid)) back.insert(pid);
    }
    std::set<std::int32_t> boost;
    if (slowingAtStart || record.slowing) {
        for (std::int32_t pid : scene.protectedPids) {
            if (!back.count(pid) && !(record.boosted && record.boosted->count(pid))) boost.insert(pid);
        }
    }
    if (back.empty() && boost.empty()) return;
    std::set<std::int32_t> restore(step.restore.begin(), step.restore.end());
    restore.insert(back.begin(), back.end());
    restore.insert(boost.begin(), boost.end());
    step.restore = ascending(restore);
}

void demoteNew(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, Date now) {
    if (!record.slowing) {
        record.boosted.reset();
        return;
    }
    record.boosted = scene.protectedPids.empty() ? std::nullopt : std::optional(scene.protectedPids);
    if (record.releasingSince) return;
    std::set<std::int32_t> fresh;
    for (std::int32_t pid : scene.eligiblePids) {
        if (!record.demoted.count(pid) && !scene.protectedPids.count(pid)) fresh.insert(pid);
    }
    if (fresh.empty()) return;
    // The count is the plan's: carrying the step out settles it to the processes that were
    // demoted, and a slowing none of whose demotions took effect is not told at all.
    if (record.demoted.empty()) {
        step.events.insert(step.events.begin(), OverloadGuard::Event::slowed(static_cast<std::int64_t>(fresh.size())));
    }
    step.demote = ascending(fresh);
    record.demoted.insert(fresh.begin(), fresh.end());
    if (!record.demotedAt) record.demotedAt.emplace();
    for (std::int32_t pid : fresh) (*record.demotedAt)[pid] = now;
}

}  // namespace GuardStepPhases
