/*
 * Carries out the demotions, limits, restores, pauses and resumes that a guard step lists, and
 * takes them back on undo. One pass object works through the step, tying pids to process start
 * times so that a reused pid is not mistaken for the earlier process. Whatever is refused is
 * collected, logged and returned rather than thrown. The guard state is changed along the way:
 * failed demotions lose their claim, and the start times still needed are written back at the end.
 */
#include "VantorCore/Guard/GuardActions.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <unistd.h>

namespace GuardActions {

namespace {

using Ticks = std::map<std::int32_t, std::uint64_t>;

// One pass over a step. It works on its own copy of the start ticks, which reaches the state only
// through finish(), so finish() must come after the last action.
class Acting {
public:
    Acting(OverloadGuard& state, Hands& hands) : state_(state), hands_(hands), ticks_(state.startTicks.value_or(Ticks{})) {}

    void demote(std::int32_t pid) {
        std::optional<std::uint64_t> ticks = checked("demote", pid, true);
        if (!ticks) return notDemoted(pid);
        try {
            hands_.priority.demote(pid, *ticks);
        } catch (const std::exception& e) {  // refused, or its record could not be locked
            // A process that ended in the meantime is no refusal and goes unreported, but its
            // claim is dropped either way.
            if (ProcessSignals::alive(pid, *ticks)) refuse("demote", pid, e.what());
            notDemoted(pid);
        }
    }

    // A process about to get a memory ceiling: the helper sets it only on a leaf cgroup
    // of the process's own.
    void placeInLeaf(std::int32_t pid) {
        // Failure leaves the demoted claims alone, because being placed in a leaf is not a
        // demotion.
        std::optional<std::uint64_t> ticks = checked("limit", pid, true);
        if (!ticks) return;
        try {
            hands_.priority.placeInLeaf(pid, *ticks);
        } catch (const std::exception& e) {
            if (ProcessSignals::alive(pid, *ticks)) refuse("limit", pid, e.what());
        }
    }

    void restore(std::int32_t pid) {
        // No ticks are looked up here: the priority record holds its own start time and compares
        // it before moving anything.
        if (pid <= 1) return refuse("restore", pid, "not a process the guard acts on");
        try {
            hands_.priority.restore(pid);
        } catch (const std::exception& e) {
            refuse("restore", pid, e.what());
        }
    }

    void signal(const char* action, std::int32_t pid, int signal, bool firstAction) {
        // The ticks go along with the signal, so it is meant for that one process and not for
        // whatever holds the pid now.
        std::optional<std::uint64_t> ticks = checked(action, pid, firstAction);
        if (!ticks) return;
        switch (ProcessSignals::send(pid, *ticks, signal)) {
        case ProcessSignals::Outcome::sent:
        case ProcessSignals::Outcome::gone: return;
        case ProcessSignals::Outcome::notPermitted: return refuse(action, pid, "not permitted");
        case ProcessSignals::Outcome::failed: return refuse(action, pid, "the signal failed");
        }
    }

    // Keeps the ticks of the processes the record still holds.
    void finish() {
        // Runs after failed demotions were unclaimed, so their ticks go too. With 40 demoted and
        // 50 paused, ticks for 40, 50 and 60 shrink to those for 40 and 50.
        std::set<std::int32_t> held(state_.demoted.begin(), state_.demoted.end());
        for (const OverloadGuard::Paused& tree : state_.paused) held.insert(tree.pids.begin(), tree.pids.end());
        std::erase_if(ticks_, [&](const auto& entry) { return !held.count(entry.first); });
        state_.startTicks = ticks_.empty() ? std::nullopt : std::optional<Ticks>(ticks_);
        log();
    }

    std::vector<Refusal> refusals() const { return refusals_; }

private:
    // The start ticks to act under: the recorded ones, or on a first action the current
    // ones, then kept. None for a pid never acted on, for a process that is gone, and for
    // the pids the guard never touches.
    std::optional<std::uint64_t> checked(const char* action, std::int32_t pid, bool firstAction) {
        if (pid <= 1 || pid == ::getpid()) {
            refuse(action, pid, "not a process the guard acts on");
            return std::nullopt;
        }
        // Recorded ticks win over the current ones. If 900 is recorded and the pid now belongs to
        // a process started at 5000, 900 is returned and the demotion fails as gone instead of
        // hitting the newcomer.
        if (auto known = ticks_.find(pid); known != ticks_.end()) return known->second;
        if (!firstAction) {
            refuse(action, pid, "no start time recorded for it");
            return std::nullopt;
        }
        std::optional<std::uint64_t> now = ProcessSignals::startTicks(pid);
        // Ended before the first action: nothing to act on, and nothing to report.
        if (!now) return std::nullopt;
        if (ProcessSignals::owner(pid) != static_cast<std::uint32_t>(::geteuid())) {
            refuse(action, pid, "another user's process");
            return std::nullopt;
        }
        // Kept so that a later resume, which accepts recorded ticks only, can find this process
        // again.
        ticks_[pid] = *now;
        return now;
    }

    // A process that was not demoted (refused, ended, or another by now) is not claimed.
    void notDemoted(std::int32_t pid) {
        state_.demoted.erase(pid);
        if (state_.demotedAt) {
            state_.demotedAt->erase(pid);
            if (state_.demotedAt->empty()) state_.demotedAt.reset();
        }
    }

    void refuse(const std::string& action, std::int32_t pid, const std::string& reason) {
        refusals_.push_back(Refusal{action, pid, reason});
    }

    void log() const {
        // One log entry per action, carrying the pid of its first refusal; the detail names them
        // all, as in "pid 40: not permitted; pid 52: the signal failed".
        std::map<std::string, std::vector<const Refusal*>> byAction;
        for (const Refusal& r : refusals_) byAction[r.action].push_back(&r);
        for (const auto& [action, list] : byAction) {
            std::string detail;
            for (const Refusal* r : list) {
                if (!detail.empty()) detail += "; ";
                detail += "pid " + std::to_string(r->pid) + ": " + r->reason;
            }
            VantorStore::appendAction(hands_.actionLog,
                                      VantorStore::Action{Clock::now(), "vantor", "guard_refused", list.front()->pid,
                                                          action, detail});
        }
    }

    OverloadGuard& state_;
    Hands& hands_;
    Ticks ticks_;
    std::vector<Refusal> refusals_;
};

}  // namespace

// A pid listed for both demotion and a limit is demoted first; placing it in a leaf then finds it
// there and changes nothing.
std::vector<Refusal> apply(const OverloadGuard::Step& step, OverloadGuard& state, Hands& hands) {
    Acting acting(state, hands);
    for (std::int32_t pid : step.demote) acting.demote(pid);
    for (const auto* list : {&step.limit, &step.guestLimit}) {
        for (std::int32_t pid : *list) acting.placeInLeaf(pid);
    }
    for (std::int32_t pid : step.restore) acting.restore(pid);
    for (std::int32_t pid : step.pause) acting.signal("pause", pid, SIGSTOP, true);
    for (std::int32_t pid : step.resume) acting.signal("resume", pid, SIGCONT, false);
    acting.finish();
    return acting.refusals();
}

std::vector<Refusal> apply(const OverloadGuard::Step& step, OverloadGuard& state) {
    BackgroundPriority priority = BackgroundPriority::system();
    Hands hands{priority, VantorStore::actionsFile()};
    return apply(step, state, hands);
}

// Builds the reverse of what the state claims: demoted pids are restored and the pids of paused
// trees resumed.
OverloadGuard::Step undoStep(const OverloadGuard& stored) {
    OverloadGuard::Step step;
    step.restore.assign(stored.demoted.begin(), stored.demoted.end());
    for (const OverloadGuard::Paused& tree : stored.paused) step.resume.insert(step.resume.end(), tree.pids.begin(), tree.pids.end());
    return step;
}

void undoAll(const std::optional<OverloadGuard>& stored, Hands& hands, const std::filesystem::path& dataDirectory) {
    if (stored) {
        // A copy, because applying the step edits the state it is given.
        OverloadGuard state = *stored;
        const OverloadGuard::Step step = undoStep(state);
        if (!step.isEmpty()) apply(step, state, hands);
        Files::remove(OverloadGuard::url(dataDirectory));
    }
    // Runs even without a stored state, since the priority record can hold processes the state
    // does not list, such as those placed in a leaf only for a limit.
    hands.priority.restoreAll();
}

void undoAll(const std::optional<OverloadGuard>& stored) {
    BackgroundPriority priority = BackgroundPriority::system();
    Hands hands{priority, VantorStore::actionsFile()};
    undoAll(stored, hands, VantorStore::directory());
}

}  // namespace GuardActions
