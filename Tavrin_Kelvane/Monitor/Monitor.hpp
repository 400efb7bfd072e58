#pragma once
// The application's central state. It lives on the GUI thread, publishes what the
// menu-bar items and windows show, and keeps it fresh with a sampling pass every three
// seconds: the tick on the GUI thread, the sample on the serial queue "vantor.sampler",
// and the apply step back on the GUI thread.
//
// Neighbours this build does not have (terminals, paired machines, companion apps, the
// internet guard, the VPN controller, power history, widgets, windows, ...) are seams: at
// each point where the monitor would call one, it names the call to `neighbour`, which
// does nothing unless a test records it.

#include "Platform/ExitWatcher.hpp"
#include "Platform/WorkQueue.hpp"
#include "Tavrin_Kelvane/LoginItem/LoginItem.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/Palette/VantorCommands.hpp"
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"
#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"
#include "Tavrin_Kelvane/Suggestions/AppQuits.hpp"
#include "Tavrin_Kelvane/Suggestions/QuitSuggestions.hpp"
#include "VantorCore/Alerts/AlertWatch.hpp"
#include "VantorCore/Assistant/Integration.hpp"
#include "VantorCore/Fans/FanController.hpp"
#include "VantorCore/Guard/GuardRefusals.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "Tavrin_Kelvane/Monitor/ExtrasProbes.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/Action.hpp"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AssistantLink;
class CleanupWindowController;
class LowDiskPanelController;
struct SoundSink;
class GuardWorker;
class PowerRecorder;
namespace UPSMeter {
class Poller;
}
class HelpWindowController;
class MoveWindowController;
class NetGuardController;
class NetTrailKeeper;
class UninstallWindowController;
class SuggestionPanelController;
class QueueNotices;
class Sampler;
class SimKeeper;
class UserNotifications;
class VPNController;
class SelfUpdater;
class ModulesModel;
class SystemSleep;

class Monitor : public QObject {
    Q_OBJECT

public:
    // A running monitor samples the machine this often.
    static constexpr int tickMilliseconds = 3000;

    // The published properties; `changed` names the one that changed.
    enum class Published {
        snapshot, history, trace, traffic, actions, jobQueue, simHealth, overloadGuard, simulators, watching,
        fetchingAddress, loginItem, suggestion, ignoredQuit, integration, connecting, movedAway
    };

    struct Options {
        // A preview monitor takes two samples one second apart and then stands still.
        bool preview = false;
        // Takes one sample; by default the monitor's own sampler.
        std::function<VantorSnapshot()> sample;
        std::function<Date()> now;
        // The extras watcher's readings; by default the machine's own.
        std::optional<ExtrasWatcher::Readers> extrasReaders;
        // The process's arguments (for --open-move).
        std::vector<std::string> arguments;
        // Calls to neighbours this build does not have, by name.
        std::function<void(std::string_view call)> neighbour;
        // Ends the process when quitting finds a pass stuck; by default _exit(0).
        std::function<void()> exitNow;
        // The system beep; by default the desktop's.
        std::function<void()> beep;
        // Every process of a sample, for the overload guard; by default the sampler's
        // (none when `sample` is injected).
        std::function<std::vector<ProcessSample>()> processes;
        // Where the guard's background priority is carried out; by default this
        // machine's cgroups.
        std::optional<BackgroundPriority::Setup> guardCgroups;
        // Where the exits of processes under a memory ceiling are told apart; by default
        // this machine's /proc and cgroups.
        ExitWatcher::Roots exitRoots;
        // Makes the fan controller on first use; by default one with no helper behind it.
        std::function<std::unique_ptr<FanController>()> fans;
        // Where the assistant link's status is read and its switch works; by default the
        // current user's places.
        std::function<Integration::Setup()> assistantSetup;
        // Where the named sounds go ("Tink", "Funk"): the windows' and a new quit suggestion's;
        // by default the desktop's sound theme.
        std::shared_ptr<SoundSink> sounds;
        // The move window's seams; by default the machine's own.
        MoveModel::Options moveWindow;
        // Opens the main window for this monitor, at a section or where it was. Empty: the
        // main window is never opened from here (the application hands it the window's
        // own `show`).
        std::function<void(Monitor& monitor, std::optional<MainSection> section)> showMainWindow;
        // Opens the main window for this monitor with the first-run tour over it, at its
        // first step. Empty: the tour is never shown from here.
        std::function<void(Monitor& monitor)> showTour;
        // Make the internet guard's controller and the network-trail keeper on first use;
        // by default this machine's, noticing through this monitor's notices, the guard
        // pushing its switches and the keeper its alerts to the paired devices that want
        // them, the keeper running the tool that comes with the application.
        std::function<std::unique_ptr<NetGuardController>(Monitor& monitor)> netGuard;
        std::function<std::unique_ptr<NetTrailKeeper>(Monitor& monitor)> netTrail;
        // Makes the VPN controller on first use and reads the tunnels on the sampler queue;
        // by default this machine's, noticing through this monitor's notices.
        std::function<std::unique_ptr<VPNController>(Monitor& monitor)> vpn;
        std::function<VPNDetect::Reading()> vpnReading;
        // The bus whose login manager announces sleeps and wakes to the VPN controller; by
        // default the system bus; empty: none is watched.
        std::optional<std::string> sleepBus;
        // Makes the self-updater at start-up; by default one on the build's update settings.
        std::function<std::unique_ptr<SelfUpdater>()> selfUpdater;
        // The companion modules: start-up opens the connected ones, every sample checks
        // for their updates when due. None: neither.
        ModulesModel* modules = nullptr;
        // Starts listening to the companion modules' requests, at start-up. Empty: they
        // are not heard.
        std::function<void(Monitor& monitor)> observeCompanionRequests;
        // The wait before each of a render's samples (`sampleForRender`); by default the
        // thread sleeps.
        std::function<void(double seconds)> renderPause;
    };

    explicit Monitor(Options options, QObject* parent = nullptr);
    ~Monitor() override;

    // The shared monitor, or none.
    static Monitor* shared();
    // The system beep (the injected one when a test gave it).
    void beep() const { options_.beep(); }

    // Starts one sampling pass unless one is under way; returns at once.
    void tick();
    // Quitting: hands everything back; called once, on the GUI thread.
    void willTerminate();
    // Looks the public address up in the background, then starts a pass at once so the
    // next snapshot carries it; `fetchingAddress` is true meanwhile.
    void refreshPublicAddress();
    // The main window says whether it is on screen: while it is, the slow readings and
    // the latency are taken more often.
    void setWatching(bool watching);
    // Publishes a queue read just now (after the owner moved a job), without waiting for
    // the next pass.
    void showJobQueue(std::vector<QueueTicket> tickets);
    // A preview monitor publishes this simulator service's health and these simulators in
    // place of the stored ones, until its next sampling pass (documentation pictures).
    void previewSimulators(std::optional<SimHealth> health, std::vector<SimLedger::Device> devices);

    // Documentation pictures only (Tavrin_Kelvane/Monitor/MonitorRenderHooks.cpp): these
    // fill the published state of a preview monitor in place of its sampling passes.
    void publishTraceForRender(LoadTrace trace);
    // Publishes a staged snapshot as it is, without a pass's other work.
    void publishSnapshotForRender(VantorSnapshot snapshot);
    // Takes `count` samples one second apart on this thread, with the slow extras, the
    // history and the traffic list, and publishes each.
    void sampleForRender(int count);
    // The current snapshot's health, assessed as if two processes were hung.
    void reassessHealthForRender();
    // Publishes a sample quit suggestion made from the current snapshot's apps.
    void demoSuggestion();
    // Publishes these records as the moved folders whose disk is away.
    void publishMovedAwayForRender(std::vector<Relocation::Record> records);

    const std::optional<VantorSnapshot>& snapshot() const { return snapshot_; }
    const MetricHistory& history() const { return history_; }
    const LoadTrace& trace() const { return trace_; }
    const TrafficHistory& traffic() const { return traffic_; }
    const std::vector<VantorStore::Action>& actions() const { return actions_; }
    const std::vector<QueueTicket>& jobQueue() const { return jobQueue_; }
    const std::optional<SimHealth>& simHealth() const { return simHealth_; }
    const OverloadGuard& overloadGuard() const { return overloadGuard_; }
    const std::vector<SimLedger::Device>& simulators() const { return simulators_; }
    bool sampling() const { return sampling_; }
    bool watching() const { return watching_; }
    bool fetchingAddress() const { return fetchingAddress_; }
    // The command-line tool that comes with the application, when there is one.
    const std::optional<std::filesystem::path>& embeddedCLI() const { return embeddedCLI_; }
    FanController& fans();
    // The internet guard's controller and the network-trail keeper, each made on first use
    // and kept for the monitor's life.
    NetGuardController& netGuard();
    NetTrailKeeper& netTrail();
    // The VPN controller, made on first use and kept for the monitor's life.
    VPNController& vpn();
    // Updating the application itself, one for the monitor's life.
    SelfUpdater& selfUpdater() { return *selfUpdater_; }
    // The guide window, one for the whole run.
    HelpWindowController& help() { return *help_; }
    // The uninstaller window, one for the whole run (none for a preview monitor).
    UninstallWindowController* uninstallWindow() { return uninstall_.get(); }
    // Quit suggestions and the owner's answers; the one shown in the panel.
    QuitSuggestions& suggestions() { return *suggestions_; }
    const std::optional<QuitSuggestion>& suggestion() const { return suggestions_->suggestion(); }
    // Quitting apps, and the app that ignored its quit.
    AppQuits& quits() { return *quits_; }
    const std::optional<IgnoredQuit>& ignoredQuit() const { return quits_->ignoredQuit(); }
    SuggestionPanelController& panel() { return *panel_; }
    // The cleanup window and the low-disk panel, one each for the monitor's life.
    CleanupWindowController& cleanup() { return *cleanup_; }
    LowDiskPanelController& lowDisk() { return *lowDisk_; }
    // The moved folders whose external disk is not connected now, as the last look at
    // the moves (at most every 30 s, off the GUI thread) found them.
    const std::vector<Relocation::Record>& movedAway() const { return movedAway_; }

    // The move window, one for the whole run.
    MoveWindowController& moveWindow() { return *move_; }
    // The main window at a section (none: where it was), through `Options::showMainWindow`.
    void showMainWindow(std::optional<MainSection> section);

    // Runs a requested disk scan on its own queue and hands the answer back to the GUI thread.
    void runScan(std::function<std::string()> scan, std::function<void(std::string)> answer);
    // Posts the notice of one fired alert.
    void postAlert(const AlertWatch::Fired& fired);
    // The owner's notices, made on first use.
    UserNotifications& notices();
    LoginItemStatus loginItem() const { return loginItem_; }
    // Writes or removes the login item, then publishes its state read anew; a failure
    // shows only in that state.
    void setLoginItem(bool on);
    // Reads the login item's state anew and publishes it when it changed.
    void refreshLoginItem();
    // The first-run tour over the main window, through `Options::showTour`.
    void showTour();
    // The link to the AI assistants (Tavrin_Kelvane/Assistant/AssistantLink.hpp): its last
    // state read (absent until the first read ends), read anew in the background, and the
    // owner's switch, which connects or disconnects with the tool that comes with the
    // application (nothing without one, nothing while a switch is under way).
    const std::optional<Integration::Status>& integration() const;
    bool connecting() const;
    void refreshIntegration();
    void toggleIntegration();

    // The overload guard at work (Tavrin_Kelvane/Guard/MonitorGuard.cpp). Carries out a
    // guard step for the state it produced and records it; `actor` is "vantor" for the
    // per-sample step, "owner" or "quillo" for a resume. The processes are acted on by a
    // worker thread; a step handed over while one is in flight waits for it.
    void applyOverloadGuard(OverloadGuard::Step step, OverloadGuard state, const std::string& actor);
    // Continues the paused tree with this root, once the guard action in flight is done.
    void resumeOverloadGuard(std::int32_t root, const std::string& actor);
    // True while the worker carries out a guard step.
    bool overloadGuardInFlight() const;

    // The terminal windows' entries of the main window's palette; unset where the
    // application has no terminal windows. With `askHost` the session host is also asked
    // for its list again, whose answer comes as the terminal client's sessionsChanged.
    std::function<VantorCommands::TerminalEntries(bool askHost)> terminalEntries;

Q_SIGNALS:
    void changed(Monitor::Published which);

private:
    struct Pass;
    void call(std::string_view neighbour) const;
    void startUp();
    void sampleInBackground(bool isShared);
    void applySample(std::shared_ptr<Pass> pass);
    void publish(const VantorSnapshot& sample);
    void updateFans(Date now);
    // Saves the widgets' summary of the sample and asks them to reload on the first call, a
    // change of level and after more than 300 s.
    void saveWidgetSnapshot(const VantorSnapshot& sample);
    void updateSimulators(const VantorSnapshot& sample, const std::vector<ProcessSample>& processes);
    void finishOverloadGuard(const OverloadGuard::Step& step, OverloadGuard state, const std::string& actor);
    void ceilingAnswered(std::int32_t pid, const std::string& name, std::int64_t megabytes, bool limit, bool ok,
                         const std::string& why);
    // A process under a ceiling ended (MonitorGuard.cpp).
    void limitedExited(std::int32_t pid, std::int64_t detail);
    // The watcher of processes under a ceiling, made on first use; none when it cannot
    // be made.
    ExitWatcher* exitWatcher();
    void undoOverloadGuard();
    void publishSimulators(const std::optional<SimLedger>& ledger);
    // The AI queue's silent-job and simulator-stall notices for what was just published
    // (Tavrin_Kelvane/Notices/MonitorQueueNotices.cpp); the shared monitor's alone.
    void postQueueNotices();
    void setActions();
    // Looks at the moved folders off the GUI thread (stand-ins and links put right) and
    // publishes those whose disk is away.
    void watchMovedFolders();

    Options options_;
    bool preview_;
    std::optional<VantorSnapshot> snapshot_;
    MetricHistory history_;
    LoadTrace trace_;
    TrafficHistory traffic_;
    std::vector<VantorStore::Action> actions_;
    std::vector<QueueTicket> jobQueue_;
    std::optional<SimHealth> simHealth_;
    OverloadGuard overloadGuard_;
    std::vector<SimLedger::Device> simulators_;
    std::vector<Relocation::Record> movedAway_;

    std::optional<std::filesystem::path> embeddedCLI_;
    AlertWatch alerts_;
    bool sampling_ = false;
    bool watching_ = false;
    bool fetchingAddress_ = false;
    bool terminated_ = false;
    Date traceSaved_;
    std::optional<Date> historySaved_;  // absent: never, so the first publish saves
    std::optional<Date> freeRecorded_;
    std::optional<LoadLevel> widgetLevel_;  // at the last widget reload; absent: none yet
    std::optional<Date> widgetReloaded_;
    std::unique_ptr<FanController> fans_;
    // After the fans: the guard's ranking goes through them.
    std::unique_ptr<NetGuardController> netGuard_;
    std::unique_ptr<NetTrailKeeper> netTrail_;
    std::unique_ptr<VPNController> vpn_;
    std::unique_ptr<SelfUpdater> selfUpdater_;
    // Made with the first VPN update; its thread hands sleeps and wakes to the GUI thread.
    std::unique_ptr<SystemSleep> sleep_;
    std::unique_ptr<HelpWindowController> help_;
    std::unique_ptr<MoveWindowController> move_;
    std::unique_ptr<UninstallWindowController> uninstall_;
    std::unique_ptr<UserNotifications> notices_;
    std::unique_ptr<QueueNotices> queueNotices_;
    AgentRequests requests_;
    LoginItemStatus loginItem_ = LoginItemStatus::notRegistered;
    std::unique_ptr<SuggestionPanelController> panel_;
    std::unique_ptr<AppQuits> quits_;
    std::unique_ptr<QuitSuggestions> suggestions_;
    // The overload guard's inputs and hands.
    std::map<std::string, std::string> deviceNames_;
    std::optional<Date> deviceNamesRead_;  // absent: never
    GuardRefusals guardRefusals_;
    std::unique_ptr<GuardWorker> guardWorker_;
    std::unique_ptr<ExitWatcher> exitWatcher_;
    std::unique_ptr<AssistantLink> assistant_;
    std::unique_ptr<CleanupWindowController> cleanup_;
    std::unique_ptr<LowDiskPanelController> lowDisk_;

    // Used on the sampler queue only, after construction.
    std::unique_ptr<Sampler> sampler_;
    std::unique_ptr<SimKeeper> simKeeper_;
    // The last failure of a sample said on standard error (sampler queue only).
    std::string lastSampleFailure_;
    std::unique_ptr<UPSMeter::Poller> upsMeter_;  // the shared monitor's alone; read by power_
    std::unique_ptr<PowerRecorder> power_;         // the shared monitor's alone
    // Declared last, so they are drained and ended before what their work touches goes.
    std::unique_ptr<ExtrasProbes> extras_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<SerialQueue> scans_;  // agents' requested disk scans, one at a time
    std::unique_ptr<SerialQueue> moves_;  // the looks at the moved folders
    int timerId_ = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
};
