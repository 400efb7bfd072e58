/*
 * Keeps refused pids per action and uses them to bring a planned step and the guard's record into
 * line with what could really be done. Refusals go in through note, and withhold then strips them
 * from the step, the record and the pause events. After a step is carried out, settle relies on
 * note having run first, because it withholds from the remembered set while taking its restore
 * count from the list passed in.
 */
#include "VantorCore/Guard/GuardRefusals.hpp"

#include <algorithm>

namespace {

void without(std::vector<std::int32_t>& pids, const std::set<std::int32_t>& refused) {
    std::erase_if(pids, [&](std::int32_t pid) { return refused.count(pid) > 0; });
}

// The stop of a tree none of whose processes could be stopped did not happen.
void dropEmptyPauses(OverloadGuard::Step& step, OverloadGuard& state) {
    // Roots are collected before the empty trees are erased, since the events are matched by root
    // and not by their own pid lists.
    std::set<std::int32_t> emptyRoots;
    for (const OverloadGuard::Paused& tree : state.paused) {
        if (tree.pids.empty()) emptyRoots.insert(tree.root);
    }
    std::erase_if(state.paused, [](const OverloadGuard::Paused& tree) { return tree.pids.empty(); });
    std::erase_if(step.events, [&](const OverloadGuard::Event& event) {
        const auto* paused = event.as<OverloadGuard::Event::PausedTree>();
        return paused && emptyRoots.count(paused->tree.root) > 0;
    });
}

// The start ticks the hands took for processes they were refused and the state no longer
// holds are dropped.
void dropRefusedTicks(OverloadGuard& state, const std::set<std::int32_t>& refused) {
    // A refused pid keeps its ticks while it is still demoted or in a paused tree, because later
    // actions on it are checked against them.
    if (!state.startTicks) return;
    std::set<std::int32_t> held(state.demoted.begin(), state.demoted.end());
    for (const OverloadGuard::Paused& tree : state.paused) held.insert(tree.pids.begin(), tree.pids.end());
    std::erase_if(*state.startTicks, [&](const auto& entry) { return refused.count(entry.first) && !held.count(entry.first); });
    if (state.startTicks->empty()) state.startTicks.reset();
}

}  // namespace

void GuardRefusals::note(const std::vector<GuardActions::Refusal>& refusals) {
    for (const GuardActions::Refusal& refusal : refusals) refused_[refusal.action].insert(refusal.pid);
}

void GuardRefusals::keepLive(const std::set<std::int32_t>& live) {
    for (auto& [action, pids] : refused_) std::erase_if(pids, [&](std::int32_t pid) { return !live.count(pid); });
    // Actions left without pids are removed too, so that empty() and the early return in withhold
    // stay accurate.
    std::erase_if(refused_, [](const auto& entry) { return entry.second.empty(); });
}

std::set<std::int32_t> GuardRefusals::of(const std::string& action) const {
    auto found = refused_.find(action);
    return found == refused_.end() ? std::set<std::int32_t>{} : found->second;
}

void GuardRefusals::withhold(OverloadGuard::Step& step, OverloadGuard& state) const {
    if (refused_.empty()) return;
    const std::set<std::int32_t> demote = of("demote"), pause = of("pause");
    without(step.demote, demote);
    without(step.restore, of("restore"));
    without(step.pause, pause);
    without(step.resume, of("resume"));
    // Goes through all remembered demotions, not just this step's, so a pid that entered the
    // record by another way, such as followChildren, is taken out as well.
    for (std::int32_t pid : demote) {
        state.demoted.erase(pid);
        if (state.demotedAt) state.demotedAt->erase(pid);
    }
    if (state.demotedAt && state.demotedAt->empty()) state.demotedAt.reset();
    for (OverloadGuard::Paused& tree : state.paused) without(tree.pids, pause);
    for (OverloadGuard::Event& event : step.events) {
        // The event holds its own copy of the tree, so it needs the same trimming as the record.
        if (auto* paused = std::get_if<OverloadGuard::Event::PausedTree>(&event.value)) without(paused->tree.pids, pause);
    }
    dropEmptyPauses(step, state);
}

void GuardRefusals::settle(OverloadGuard::Step& step, OverloadGuard& state,
                           const std::vector<GuardActions::Refusal>& refusals) const {
    const auto refusedRestores = std::count_if(refusals.begin(), refusals.end(),
                                               [](const GuardActions::Refusal& r) { return r.action == "restore"; });
    // Has to precede dropRefusedTicks and the counting, as both read what the record still holds.
    withhold(step, state);
    std::set<std::int32_t> refusedNow;
    for (const GuardActions::Refusal& refusal : refusals) refusedNow.insert(refusal.pid);
    dropRefusedTicks(state, refusedNow);
    for (OverloadGuard::Event& event : step.events) {
        // With 10, 11 and 12 to demote, 11 refused and 12 already taken out of the record, the
        // count becomes 1.
        if (auto* slowed = std::get_if<OverloadGuard::Event::Slowed>(&event.value)) {
            // What the plan counted, less what the hands did not demote: they leave the state
            // holding only the processes they demoted.
            slowed->count = std::count_if(step.demote.begin(), step.demote.end(),
                                          [&](std::int32_t pid) { return state.demoted.count(pid) > 0; });
        } else if (auto* restored = std::get_if<OverloadGuard::Event::Restored>(&event.value)) {
            restored->count = std::max<std::int64_t>(0, restored->count - refusedRestores);
        }
    }
    // releaseBatch clears this total when it puts it into a restored event, so a refusal is
    // subtracted from one or the other, not from both.
    if (state.releasedCount) state.releasedCount = std::max<std::int64_t>(0, *state.releasedCount - refusedRestores);
    std::erase_if(step.events, [](const OverloadGuard::Event& event) {
        const auto* slowed = event.as<OverloadGuard::Event::Slowed>();
        const auto* restored = event.as<OverloadGuard::Event::Restored>();
        return (slowed && slowed->count == 0) || (restored && restored->count == 0);
    });
}
