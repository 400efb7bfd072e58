/*
 * Carries out the owner's quit, force-quit and stop requests for one monitor. Quits go straight to
 * the monitor on the calling thread, while a stop runs its blocking hook on a serial queue and
 * returns to the GUI thread by a queued call, which lowers the count of running stops and makes
 * the monitor sample.
 */
#include "Tavrin_Kelvane/Apps/AppActions.hpp"

#include "Platform/WorkQueue.hpp"
#include "Tavrin_Kelvane/Apps/ForceQuitConfirmation.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Actions/AIProcessControl.hpp"
#include "VantorCore/Config/VantorConfig.hpp"

#include <QPointer>

AppActions& AppActions::of(Monitor& monitor) {
    // The empty name matches any child of this type. The object made below has the monitor as
    // parent, so the next call finds it here.
    if (auto* existing = monitor.findChild<AppActions*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new AppActions(monitor, {}, &monitor);
}

AppActions::AppActions(Monitor& monitor, Hooks hooks, QObject* parent)
    : QObject(parent), monitor_(monitor), hooks_(std::move(hooks)) {
    if (!hooks_.confirmForceQuit) hooks_.confirmForceQuit = [](const std::string& name) { return confirmForceQuit(name); };
    if (!hooks_.stop) {
        hooks_.stop = [](std::int32_t pid) {
            return AIProcessControl::stop(pid, false, true, stopReason, std::nullopt, VantorConfig::load());
        };
    }
    work_ = std::make_unique<SerialQueue>("vantor.stops");
}

AppActions::~AppActions() { work_.reset(); }

void AppActions::quit(const AppGroup& app) {
    monitor_.quits().quitApp(app.name, app.bundlePath, app.bundleID, app.mainPid, detail, false);
}

void AppActions::forceQuit(AppGroup app) {
    if (!hooks_.confirmForceQuit(app.name)) return;
    monitor_.quits().quitApp(app.name, app.bundlePath, app.bundleID, app.mainPid, detail, true);
}

void AppActions::stopAIProcess(std::int32_t pid) {
    ++stopping_;
    QPointer<AppActions> self(this);
    // The worker gets its own copy of the hook and so never reads this object's members.
    const auto stop = hooks_.stop;
    // The queue is drained before this object goes, so `self` is checked on the GUI
    // thread only.
    work_->async([self, stop, pid] {
        const StopResult result = stop(pid);
        QMetaObject::invokeMethod(
            self.data(),
            [self, result] {
                if (self) self->stopped(result);
            },
            Qt::QueuedConnection);
    });
}

void AppActions::stopped(const StopResult& result) {
    --stopping_;
    // A process that is still running after the stop counts as signalled; a result that is ok with
    // both lists empty still beeps.
    const bool signalled = !result.stopped.empty() || !result.stillRunning.empty();
    if (!result.ok || !signalled) monitor_.beep();
    monitor_.tick();
}
