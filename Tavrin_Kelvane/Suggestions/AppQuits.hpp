#pragma once
// Quitting the owner's apps on the owner's word, and checking that they did: an app
// still running some seconds after it was asked is an ignored quit, shown until it ends
// or the owner forces it. Quitting the Simulator app shuts the simulators down instead.
// Every process acted on passes the checks of AppProcesses; a target that fails them is
// left alone and the refusal logged.
//
// Decisions and state live on the GUI thread. Exits are checked by timers there (one
// stat read each); kills of whole apps and simulator shutdowns run on a queue of their
// own and report back to the GUI thread.

#include "Platform/AppRoots.hpp"
#include "Platform/Clock.hpp"
#include "Platform/WorkQueue.hpp"
#include "Tavrin_Kelvane/Suggestions/IgnoredQuit.hpp"
#include "VantorCore/Actions/AppProcesses.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AppQuits : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<Date()> now;
        std::function<void()> beep;
        std::function<void()> actionsChanged;      // the action log has new lines
        std::function<void()> ignoredQuitChanged;  // ignoredQuit() changed
        std::function<void()> tick;                // a sampling pass, at once
        // The catalogue processes are placed in apps by; by default the live system's.
        std::function<std::shared_ptr<const AppRoots::Catalogue>()> catalogue;
    };

    explicit AppQuits(Hooks hooks, QObject* parent = nullptr);
    ~AppQuits() override;

    const std::optional<IgnoredQuit>& ignoredQuit() const { return ignoredQuit_; }

    // Asks the app to quit (SIGTERM), or with `force` kills it (SIGKILL): the process
    // `pid` when it is one of the app's, else the app's process with `bundleID`. A
    // refused target gets nothing and a "quit_refused" line. The process asked, if any.
    std::optional<AppProcesses::Process> ask(const std::string& name, const std::string& bundlePath,
                                             const std::optional<std::string>& bundleID, std::int32_t pid, bool force);

    // Quits one app for a window that lists running apps: asks it (or forces it and,
    // a second later, every process of its install root), logs "quit_app" by the owner
    // ("force · " before the detail when forced), then watches it or shuts the
    // simulators down as its plan says.
    void quitApp(const std::string& name, const std::string& bundlePath, const std::optional<std::string>& bundleID,
                 std::int32_t pid, const std::string& detail, bool force);

    // Waits up to QuitWatch::grace seconds (on the hooks' clock) for the asked process
    // to end; one still running then is an ignored quit.
    void watchQuit(const IgnoredQuit& quit);
    // The banner's force button: kills the ignored app, and a second later every
    // process of its install root.
    void forceQuitIgnored();
    void clearIgnoredQuit();

    // Shuts every simulator down (with `force`: kills the device processes) on the work
    // queue, then logs the outcome for the app `name`.
    void shutDownSimulators(bool force, const std::string& name);

private:
    void noteIgnoredQuit(const IgnoredQuit& quit);
    void didShutDownSimulators(bool ok, const std::string& detail, const std::string& name);
    void killAppProcessesLater(const std::string& bundlePath);
    void log(const std::string& actor, const std::string& kind, std::int32_t pid, const std::string& name,
             const std::string& detail);
    // Runs `step` every `milliseconds` on the GUI thread until it answers false.
    void every(int milliseconds, std::function<bool()> step);

    Hooks hooks_;
    std::optional<IgnoredQuit> ignoredQuit_;
    // Declared last: drained before the rest goes.
    std::unique_ptr<SerialQueue> work_;
};
