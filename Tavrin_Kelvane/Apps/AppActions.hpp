#pragma once
// What the popover's process lists do when the owner clicks: quit one app, force-quit it
// once the owner has confirmed, stop one process an AI agent started.
//
// Quitting goes through the monitor's AppQuits, so a process is signalled only while it
// is still a live process of this user in the app's install root (start ticks checked);
// a listed main pid that has gone or now belongs to another program is never signalled,
// and the owner's action is logged either way. Stopping an AI process waits up to three
// seconds for it to end, so it runs on a queue of its own and reports back to the GUI
// thread: a refusal, or a stop that signalled nothing, only beeps.

#include "VantorCore/Actions/StopResult.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Monitor;
class SerialQueue;

class AppActions : public QObject {
    Q_OBJECT

public:
    // The detail the popover's quits are logged with.
    static constexpr const char* detail = "menu";
    // The reason the owner's stops are logged with.
    static constexpr const char* stopReason = "остановлено владельцем из меню Tavrin Kelvane";

    struct Hooks {
        // Asks the owner whether to force-quit the app `name`: true only for the alert's
        // first button. By default the force-quit alert, shown modally in front.
        std::function<bool(const std::string& name)> confirmForceQuit;
        // Stops one AI process for the owner; by default with the configuration stored now.
        std::function<StopResult(std::int32_t pid)> stop;
    };

    // The monitor's actions: one for each monitor, made on first use and owned by it.
    static AppActions& of(Monitor& monitor);

    AppActions(Monitor& monitor, Hooks hooks, QObject* parent = nullptr);
    ~AppActions() override;

    // Asks the app to quit (the simulator app shuts the simulators down instead), logs
    // "quit_app" "menu" and watches for the app to go.
    void quit(const AppGroup& app);
    // After the owner confirmed: kills the app, a second later every process left in its
    // install root, logs "quit_app" "force · menu" and clears an ignored quit. Without
    // confirmation nothing happens and nothing is logged.
    void forceQuit(AppGroup app);
    // Stops the AI process `pid` with its children; then the monitor samples at once.
    void stopAIProcess(std::int32_t pid);

    // True while a stop is under way (for tests).
    bool stopping() const { return stopping_ > 0; }

private:
    void stopped(const StopResult& result);

    Monitor& monitor_;
    Hooks hooks_;
    int stopping_ = 0;
    // Declared last: drained before the rest goes.
    std::unique_ptr<SerialQueue> work_;
};
