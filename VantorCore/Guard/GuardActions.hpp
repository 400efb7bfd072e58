#pragma once
// Carrying out what one step of the overload guard decided: background priority through
// the guard's own cgroups, stops and continues through pidfds, each only while the pid
// still names the process the guard first acted on; and the undo of everything a
// previous run left slowed or stopped.

#include "VantorCore/Guard/BackgroundPriority.hpp"
#include "VantorCore/Guard/GuardStep.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GuardActions {

// What carries the actions out.
struct Hands {
    BackgroundPriority& priority;
    std::filesystem::path actionLog;  // where refusals are logged
};

// One pid an action was refused for, and why.
struct Refusal {
    std::string action;  // "demote", "limit", "restore", "pause" or "resume"
    std::int32_t pid = 0;
    std::string reason;

    bool operator==(const Refusal&) const = default;
};

// Demotes, gives the pids to limit (owner's and guest ceilings) a leaf cgroup of their
// own, restores, stops and continues the step's pids in that order, each list in its
// own order, affecting only the named process. `state` is the record the step left: the
// start ticks of each process are taken from it, or read and kept there when the guard
// first acts on the process; ticks of pids the record no longer holds are dropped.
// Pids of 1 and below, the caller and other users' processes are never acted on; a
// process that ended or is another by now is passed over silently; every other refusal
// is logged to the action log (one line per action) and answered. A pid the step demotes
// that was not demoted, whichever the reason, leaves `state`'s demoted pids.
std::vector<Refusal> apply(const OverloadGuard::Step& step, OverloadGuard& state, Hands& hands);

// The same on this machine: the user's cgroups and the data directory's action log.
std::vector<Refusal> apply(const OverloadGuard::Step& step, OverloadGuard& state);

// The step that gives back everything of a stored state: its demoted pids ascending to
// restore, the pids of its paused trees, tree after tree, to resume.
OverloadGuard::Step undoStep(const OverloadGuard& stored);

// The undo at start-up and at quit: applies undoStep of the stored state (nothing when
// there is none), then restores whatever the cgroup record still holds (a run that
// ended between moving a process and saving its state), and removes guard.json from
// `dataDirectory`.
void undoAll(const std::optional<OverloadGuard>& stored, Hands& hands, const std::filesystem::path& dataDirectory);
void undoAll(const std::optional<OverloadGuard>& stored);

}  // namespace GuardActions
