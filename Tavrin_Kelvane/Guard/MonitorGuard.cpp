// The monitor's side of the overload guard: one step after each published sample, the
// step carried out by the guard's worker, and what follows on the GUI thread when it is
// done: the ceiling requests and the exits of the processes under a ceiling, the action
// log, and the published and saved state.

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "Platform/ExitWatcher.hpp"
#include "Platform/Paths.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Guard/GuardEventLog.hpp"
#include "Tavrin_Kelvane/Guard/GuardSettings.hpp"
#include "Tavrin_Kelvane/Guard/GuardWorker.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <iostream>
#include <map>

namespace {

// How often the simulator devices' names are read again, seconds.
constexpr double deviceNamesEvery = 60;

// A process that could not be given a cgroup of its own is not handed to the helper,
// which sets ceilings only there: its refusal is logged and recorded at once.
void refuseWithoutLeaf(OverloadGuard::Step& step, OverloadGuard& state,
                       const std::vector<GuardActions::Refusal>& refusals, Date now) {
    for (const GuardActions::Refusal& refusal : refusals) {
        if (refusal.action != "limit") continue;
        const auto found = state.limited.find(refusal.pid);
        const std::string name = found == state.limited.end() ? std::string("?") : found->second.name;
        if (std::erase(step.limit, refusal.pid) > 0)
            OverloadGuard::logCeiling(refusal.pid, name, step.ceilingMB, false, refusal.reason, now);
        if (std::erase(step.guestLimit, refusal.pid) > 0)
            OverloadGuard::logCeiling(refusal.pid, name + " (guest)", step.guestCeilingMB, false, refusal.reason, now);
        state.helperAnswered(refusal.pid, false);
    }
}

}  // namespace

void Monitor::updateSimulators(const VantorSnapshot& sample, const std::vector<ProcessSample>& processes) {
    // While the worker still carries out an earlier step, this sample's step is skipped:
    // the next one decides over fresher readings. A preview monitor never acts on
    // processes: nothing would give them back when it goes.
    if (preview_ || guardWorker_->busy()) return;
    std::set<std::int32_t> live;
    for (const ProcessSample& process : processes) live.insert(process.pid);
    guardRefusals_.keepLive(live);

    const Date now = options_.now();
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    const GuardSettings settings = GuardSettings::read(
        defaults ? &*defaults : nullptr, fans().helper().kind == FanController::HelperState::Kind::ready);
    if (settings.simulators && (!deviceNamesRead_ || Clock::secondsBetween(*deviceNamesRead_, now) > deviceNamesEvery)) {
        deviceNamesRead_ = now;
        deviceNames_ = SimulatorDevices::simulatorNames(SimulatorDevices::devicesFolder(Paths::home()));
    }
    std::set<std::int32_t> running;
    for (const QueueTicket& ticket : jobQueue_) {
        if (ticket.state == QueueTicket::State::running) running.insert(ticket.holder);
    }
    OverloadGuard state = overloadGuard_;
    OverloadGuard::Step step = state.step(sample.assessment.level, sample.metrics.memory.pressure,
                                          sample.metrics.memory.swapOutsPerSecond, processes, settings.enabled,
                                          settings.ceilingMB, settings.guestCeilingMB, settings.simulators,
                                          deviceNames_, running, std::nullopt, now);
    applyOverloadGuard(std::move(step), std::move(state), "vantor");
}

bool Monitor::overloadGuardInFlight() const { return guardWorker_->busy(); }

void Monitor::applyOverloadGuard(OverloadGuard::Step step, OverloadGuard state, const std::string& actor) {
    if (guardWorker_->busy()) {
        guardWorker_->whenIdle([this, step = std::move(step), state = std::move(state), actor]() mutable {
            applyOverloadGuard(std::move(step), std::move(state), actor);
        });
        return;
    }
    // What was refused before is neither handed over again nor claimed.
    guardRefusals_.settle(step, state, {});
    if (step.isEmpty()) {
        finishOverloadGuard(step, std::move(state), actor);
        return;
    }
    guardWorker_->carryOut(step, std::move(state), [this, step, actor](GuardWorker::Done done) mutable {
        guardRefusals_.note(done.refusals);
        guardRefusals_.settle(step, done.state, done.refusals);
        refuseWithoutLeaf(step, done.state, done.refusals, options_.now());
        finishOverloadGuard(step, std::move(done.state), actor);
    });
}

void Monitor::resumeOverloadGuard(std::int32_t root, const std::string& actor) {
    guardWorker_->whenIdle([this, root, actor] {
        OverloadGuard state = overloadGuard_;
        OverloadGuard::Step step = state.resumeByOwner(root, options_.now());
        applyOverloadGuard(std::move(step), std::move(state), actor);
    });
}

void Monitor::finishOverloadGuard(const OverloadGuard::Step& step, OverloadGuard state, const std::string& actor) {
    if (step.touchesHelper()) {
        // The ceilings go to the privileged helper; each answer comes back on this thread.
        auto nameOf = [&](std::int32_t pid) {
            auto found = state.limited.find(pid);
            return found == state.limited.end() ? std::string("?") : found->second.name;
        };
        auto ask = [&](const std::vector<std::int32_t>& pids, std::int64_t megabytes, bool limit, const std::string& suffix) {
            std::map<std::int32_t, std::string> names;
            for (std::int32_t pid : pids) names[pid] = nameOf(pid) + suffix;
            fans().setMemoryLimit(pids, megabytes, [this, names, megabytes, limit](std::int32_t pid, bool ok, std::string why) {
                ceilingAnswered(pid, names.at(pid), megabytes, limit, ok, why);
            });
        };
        ask(step.limit, step.ceilingMB, true, "");
        ask(step.guestLimit, step.guestCeilingMB, true, " (guest)");
        ask(step.unlimit, 0, false, "");
    }
    const Date now = options_.now();
    for (const OverloadGuard::Event& event : step.events) VantorStore::log(GuardEventLog::line(event, actor, now));
    if (state == overloadGuard_) return;
    overloadGuard_ = std::move(state);
    Q_EMIT changed(Published::overloadGuard);
    overloadGuard_.save();
    if (!step.events.empty()) setActions();
}

void Monitor::ceilingAnswered(std::int32_t pid, const std::string& name, std::int64_t megabytes, bool limit, bool ok,
                              const std::string& why) {
    OverloadGuard::logCeiling(pid, name, megabytes, ok, why, options_.now());
    if (!limit) return;
    overloadGuard_.helperAnswered(pid, ok);
    // A process under a ceiling is followed until it ends, so a kill for its ceiling is
    // known to the guard's next step. A ceiling of 0 MB holds nothing to follow.
    if (ok && megabytes > 0) {
        if (ExitWatcher* watcher = exitWatcher()) watcher->watch(pid);
    }
    overloadGuard_.save();
    Q_EMIT changed(Published::overloadGuard);
}

void Monitor::limitedExited(std::int32_t pid, std::int64_t detail) {
    if (!overloadGuard_.limited.contains(pid)) return;
    overloadGuard_.exited(pid, detail);
    overloadGuard_.save();
    Q_EMIT changed(Published::overloadGuard);
}

ExitWatcher* Monitor::exitWatcher() {
    if (exitWatcher_) return exitWatcher_.get();
    try {
        // Exits are handed to the GUI thread, and dropped once this monitor is gone.
        exitWatcher_ = std::make_unique<ExitWatcher>(
            [this](std::function<void()> work) { QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection); },
            [this](std::int32_t pid, std::int64_t detail) { limitedExited(pid, detail); }, options_.exitRoots);
    } catch (const ExitWatcherError& error) {
        // Without the watcher a ceiling kill counts as the process's own exit.
        std::cerr << "tavrin-kelvane: processes under a memory ceiling are not followed: " << error.what() << "\n";
    }
    return exitWatcher_.get();
}

void Monitor::undoOverloadGuard() {
    // A step still in flight is waited for: what it stopped or slowed is given back too.
    OverloadGuard left = overloadGuard_;
    OverloadGuard::Step step;
    if (std::optional<GuardWorker::Done> done = guardWorker_->finishNow()) {
        guardRefusals_.note(done->refusals);
        guardRefusals_.settle(step, done->state, done->refusals);
        left = std::move(done->state);
    }
    guardWorker_->undoAll(left);
}
