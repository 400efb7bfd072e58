#pragma once
// What the guard was refused during one run of the application. A process the hands
// could not demote (no cgroup v2 to write, another user's process) or stop is not
// claimed in the published state, is never handed over for that action again while it
// lives, and the events of a step count only the processes that were actually changed.

#include "VantorCore/Guard/GuardActions.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class GuardRefusals {
public:
    // Remembers the refused pids, each under its action.
    void note(const std::vector<GuardActions::Refusal>& refusals);

    // Forgets the pids that are no longer among the live ones: their processes ended.
    void keepLive(const std::set<std::int32_t>& live);

    // Takes every refused pid out of the step's list of its action and out of the state:
    // from `demoted` (and its demotion times) for a refused demotion, from the paused
    // trees for a refused stop, a tree left without processes going with its `paused`
    // event. Start ticks stay: the step's own resumes and restores are checked by them.
    void withhold(OverloadGuard::Step& step, OverloadGuard& state) const;

    // After the step was carried out with these refusals (already noted): withholds
    // them, drops the start ticks taken for the refused processes the state no longer
    // holds, then makes the step's `slowed` event count the processes demoted (those of
    // the step's list the state still holds: the hands take out any they did not demote,
    // an ended process too) and its `restored` event leave out the restores refused now,
    // along with the state's count of released processes. An event whose count comes to
    // 0 is dropped.
    void settle(OverloadGuard::Step& step, OverloadGuard& state,
                const std::vector<GuardActions::Refusal>& refusals) const;

    bool empty() const { return refused_.empty(); }
    // The refused pids of one action ("demote", "restore", "pause", "resume").
    std::set<std::int32_t> of(const std::string& action) const;

private:
    std::map<std::string, std::set<std::int32_t>> refused_;
};
