/*
 * Asks apps to quit or kills them, then follows up from timers on the GUI thread. A polite quit
 * goes from ask() to watchQuit(), which polls the process by pid and start ticks; one that
 * outlives its grace becomes ignoredQuit_, and a slower poll clears that once the process has
 * gone. A forced quit is not watched but followed by a later kill of the rest of the app. Slow
 * work runs on work_, and the simulators' outcome returns by a queued call, so state and hooks
 * stay with the GUI thread.
 */
#include "Tavrin_Kelvane/Suggestions/AppQuits.hpp"

#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Actions/QuitWatch.hpp"
#include "VantorCore/Actions/RunningApp.hpp"
#include "VantorCore/Actions/Simulators.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QApplication>
#include <QTimer>

namespace {

constexpr int exitCheckMs = 200;       // while the app has its time to quit
constexpr int ignoredCheckMs = 2000;   // while an ignored quit is shown
constexpr int killAllAfterMs = 1000;   // after a forced quit, the rest of the app
constexpr double forceStopWait = 10.0;
constexpr double shutdownTimeout = 90.0;
const std::string forcePrefix = "force · ";

}  // namespace

AppQuits::AppQuits(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
    // now, beep and catalogue are called untested further down, so they get defaults here; the
    // other hooks may stay empty and are tested before each call.
    if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
    if (!hooks_.beep) hooks_.beep = [] { QApplication::beep(); };
    if (!hooks_.catalogue) hooks_.catalogue = [] { return AppRoots::shared().current(); };
    work_ = std::make_unique<SerialQueue>("vantor.quits");
}

// Lets the queue go while the object is still whole, because a running simulator task posts its
// outcome to this object. An outcome posted this late is discarded with the object's pending
// events.
AppQuits::~AppQuits() { work_.reset(); }

void AppQuits::log(const std::string& actor, const std::string& kind, std::int32_t pid, const std::string& name,
                   const std::string& detail) {
    VantorStore::log({hooks_.now(), actor, kind, pid, name, detail});
}

// nullopt covers three cases: a refused target, no process found, and a signal that was not sent.
// Only the refusal leaves a log line here.
std::optional<AppProcesses::Process> AppQuits::ask(const std::string& name, const std::string& bundlePath,
                                                   const std::optional<std::string>& bundleID, std::int32_t pid,
                                                   bool force) {
    const AppProcesses::Lookup found = AppProcesses::find(bundlePath, bundleID, pid, *hooks_.catalogue());
    if (found.refused) {
        log("vantor", "quit_refused", pid, name, *found.refused);
        return std::nullopt;
    }
    if (!found.process) return std::nullopt;
    // The start ticks go along with the pid because the system can give the pid to another process
    // between the lookup and the signal.
    const bool sent = force ? RunningApp::forceTerminate(found.process->pid, found.process->startTicks)
                            : RunningApp::terminate(found.process->pid, found.process->startTicks);
    if (!sent) return std::nullopt;
    return found.process;
}

void AppQuits::quitApp(const std::string& name, const std::string& bundlePath,
                       const std::optional<std::string>& bundleID, std::int32_t pid, const std::string& detail,
                       bool force) {
    // The log line carries the pid passed in and is written even when nothing was reached; the
    // watch takes pid and ticks from the process really asked, which may be another one of the
    // app's.
    const std::optional<AppProcesses::Process> asked = ask(name, bundlePath, bundleID, pid, force);
    if (force) killAppProcessesLater(bundlePath);
    log("owner", "quit_app", pid, name, force ? forcePrefix + detail : detail);
    if (hooks_.actionsChanged) hooks_.actionsChanged();
    const QuitPlan plan = QuitPlan::forBundle(bundlePath);
    if (force) {
        clearIgnoredQuit();
    } else if (plan == QuitPlan::terminateApp && asked) {
        // Needs asked: without it there are no start ticks to tell the process by.
        watchQuit({name, bundlePath, bundleID, asked->pid, asked->startTicks, detail});
    }
    if (plan == QuitPlan::shutDownSimulators) shutDownSimulators(force, name);
}

// The first run of step comes one interval after the call, not at once. The timer is a child of
// this object, so it cannot fire after the captured this has gone.
void AppQuits::every(int milliseconds, std::function<bool()> step) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, step = std::move(step)] {
        if (!step()) {
            timer->stop();
            // The timer is still emitting its signal here, so it is deleted from the event loop
            // and not in place.
            timer->deleteLater();
        }
    });
    timer->start(milliseconds);
}

void AppQuits::watchQuit(const IgnoredQuit& quit) {
    if (quit.pid < 1) return;
    const Date asked = hooks_.now();
    every(exitCheckMs, [this, quit, asked] {
        // Tested before the time, so a process that ended just short of the deadline is not
        // reported as ignoring the quit.
        if (!QuitWatch::isAlive(quit.pid, quit.startTicks)) return false;
        if (Clock::secondsBetween(asked, hooks_.now()) < QuitWatch::grace) return true;
        noteIgnoredQuit(quit);
        return false;
    });
}

void AppQuits::noteIgnoredQuit(const IgnoredQuit& quit) {
    hooks_.beep();
    log("vantor", "quit_ignored", quit.pid, quit.name, quit.detail);
    if (hooks_.actionsChanged) hooks_.actionsChanged();
    // Replaces an ignored quit already shown. The earlier one's poll runs on until its process
    // ends, then finds another record here and leaves it.
    ignoredQuit_ = quit;
    if (hooks_.ignoredQuitChanged) hooks_.ignoredQuitChanged();
    // The banner goes once the process has gone; a newer ignored quit stays.
    every(ignoredCheckMs, [this, quit] {
        if (QuitWatch::isAlive(quit.pid, quit.startTicks)) return true;
        if (ignoredQuit_ == quit) clearIgnoredQuit();
        return false;
    });
}

void AppQuits::clearIgnoredQuit() {
    // Keeps the hook from firing when nothing was shown.
    if (!ignoredQuit_) return;
    ignoredQuit_.reset();
    if (hooks_.ignoredQuitChanged) hooks_.ignoredQuitChanged();
}

void AppQuits::forceQuitIgnored() {
    if (!ignoredQuit_) return;
    // A copy, because clearIgnoredQuit() empties the member before the last use below.
    const IgnoredQuit quit = *ignoredQuit_;
    // The process asked, while it is still that process; else the app's by its identifier.
    const std::int32_t pid = QuitWatch::isAlive(quit.pid, quit.startTicks) ? quit.pid : 0;
    ask(quit.name, quit.bundlePath, quit.bundleID, pid, true);
    killAppProcessesLater(quit.bundlePath);
    log("owner", "quit_app", quit.pid, quit.name, forcePrefix + quit.detail);
    if (hooks_.actionsChanged) hooks_.actionsChanged();
    clearIgnoredQuit();
    if (QuitPlan::forBundle(quit.bundlePath) == QuitPlan::shutDownSimulators) shutDownSimulators(true, quit.name);
}

void AppQuits::killAppProcessesLater(const std::string& bundlePath) {
    // The processes are listed when the delay is over, not when the quit was asked for, so the
    // kill covers what still runs then.
    QTimer::singleShot(killAllAfterMs, this, [this, bundlePath] {
        work_->async([bundlePath] { AppProcesses::killEach(Uninstall::processes(bundlePath), bundlePath); });
    });
}

void AppQuits::shutDownSimulators(bool force, const std::string& name) {
    work_->async([this, force, name] {
        bool ok = false;
        std::string detail;
        if (force) {
            const Simulators::ForceStop stop = Simulators::forceStopDevices(forceStopWait);
            detail = "killed " + std::to_string(stop.killed) + " simulator processes";
            if (stop.left > 0) detail += ", " + std::to_string(stop.left) + " left";
            // Any process left makes it a failure: 5 killed and 1 left logs "killed 5 simulator
            // processes, 1 left" and beeps.
            ok = stop.left == 0;
        } else {
            Simulators::Shutdown shutdown = Simulators::shutDownAll(shutdownTimeout);
            ok = shutdown.ok;
            detail = std::move(shutdown.message);
        }
        QMetaObject::invokeMethod(
            this, [this, ok, detail, name] { didShutDownSimulators(ok, detail, name); }, Qt::QueuedConnection);
    });
}

// Logs pid 0, as the outcome belongs to no single process. The line is written before
// actionsChanged, so a listener that rereads the log finds it.
void AppQuits::didShutDownSimulators(bool ok, const std::string& detail, const std::string& name) {
    if (!ok) hooks_.beep();
    log("owner", "simulators_shutdown", 0, name, detail);
    if (hooks_.actionsChanged) hooks_.actionsChanged();
    if (hooks_.tick) hooks_.tick();
}
