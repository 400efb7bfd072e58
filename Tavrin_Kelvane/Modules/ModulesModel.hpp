#pragma once
// The application's view of its companion modules: for every catalogue entry whether a
// copy is installed (a release link under /opt or ~/.local/opt) and in which version,
// whether it runs (a process of this user whose program lies in that release folder),
// whether the owner connected it, whether a newer release is offered and whether an
// install or update runs or failed. It installs a module from the maker's site into
// ~/.local/opt (never over a name that is taken), updates it in place, connects and
// disconnects it, opens it and checks daily for newer releases.
//
// Settings in the application's user defaults: "moduleConnected.<id>" (a flag),
// "autoCheckUpdates" (on unless stored off, shared with the application's own check),
// "modulesCheckedAt" (a real, seconds since 1970). Lives on the GUI thread; the network
// and file work runs on a queue of its own.

#include "Platform/Clock.hpp"
#include "Platform/HttpRequest.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Companion/ModuleApp.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <QObject>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ModulesModel : public QObject {
    Q_OBJECT

public:
    static constexpr double checkEvery = 86400;  // seconds; a check is due only after more

    struct State {
        std::optional<std::string> installed;  // the installed copy's version
        bool running = false;
        bool connected = false;
        std::optional<SelfUpdate::Release> available;  // newer than the installed copy
        std::optional<SelfUpdate::Step> step;           // while an install or update runs
        std::optional<std::string> error;               // the last failed install or update
        std::optional<std::string> errorDetail;
        friend bool operator==(const State&, const State&) = default;
    };

    struct Hooks {
        std::function<Date()> now;
        SelfUpdate::Settings settings = SelfUpdate::Settings::builtIn();
        HttpRequest::Options http;
        // Where installed copies are sought, in order, and where an install goes.
        std::vector<std::string> roots = SelfUpdate::defaultRoots();
        std::string installRoot;  // empty: ~/.local/opt
        std::filesystem::path proc = "/proc";
        // Told after every change of a connection flag; by default the session-bus
        // signal the modules listen for.
        std::function<void()> connectionsChanged;
        // Opens the companions pane for the notice of a feature that moved into a module;
        // by default the settings window.
        std::function<void()> showNotice;
        // The process an update's swap waits for is sent SIGTERM through this; by default
        // a pidfd of that process.
        std::function<void(std::int32_t pid)> terminate;
        // Seconds between the looks for an updated copy's new version (60 looks).
        double settleStep = 0.25;
    };

    ModulesModel();
    explicit ModulesModel(Hooks hooks, QObject* parent = nullptr);
    ~ModulesModel() override;

    // The application's one model, made on first use.
    static ModulesModel& shared();

    const std::vector<ModuleApp>& catalogue() const { return catalogue_; }
    const std::map<std::string, State>& states() const { return states_; }
    State state(const ModuleApp& app) const;
    // The former built-in feature of a module that is not installed was in use.
    bool notice() const { return notice_; }
    // Set by the screenshot renderer: refresh and checks then leave the states alone.
    bool previewing = false;
    // The renderer's states, placed as they are.
    void setState(const std::string& id, State state);
    void setNotice(bool notice);
    // All the renderer's states at once (the others go) and the notice; sets `previewing`.
    void preview(std::map<std::string, State> states, bool notice);

    // Connected and installed; newer release and installed; both in catalogue order.
    std::vector<ModuleApp> connectedApps() const;
    std::vector<ModuleApp> updatable() const;

    void refresh();
    // Once at start-up: opens the connected modules that do not run, quietly.
    void noteConnections();
    void setConnected(const ModuleApp& app, bool connected);
    // Starts the installed copy's program detached; quiet: with only "--from-vantor".
    void open(const ModuleApp& app, bool quiet);
    void install(const ModuleApp& app);
    // Where the installed copy is; nothing without one.
    std::optional<std::string> installedPath(const ModuleApp& app) const;
    void update(const ModuleApp& app);
    // At every sample: checks when more than a day passed since the last check.
    void autoCheckIfDue();
    void checkUpdates();

    // The user text and the technical detail of a failed install (else update).
    static std::pair<std::string, std::string> errorText(const std::exception& error, bool install,
                                                         const std::string& host);

    // The pids of this user's processes whose program lies in `folder`.
    static std::vector<std::int32_t> runningFrom(const std::filesystem::path& folder,
                                                 const std::filesystem::path& proc = "/proc");

Q_SIGNALS:
    void changed();

private:
    void change(const std::string& id, const std::function<void(State&)>& edit);
    std::vector<ModuleApp> appsWhere(const std::function<bool(const State&)>& wanted) const;
    std::optional<SelfUpdate::Installed> installedCopy(const ModuleApp& app) const;
    void reapWhenDone(int pidfd);

    Hooks hooks_;
    std::vector<ModuleApp> catalogue_;
    std::map<std::string, State> states_;
    bool notice_ = false;
    std::unique_ptr<SerialQueue> work_;
};
