/*
 * Runs the application's repeating sampling pass and publishes what it finds. A timer tick on the
 * GUI thread queues a sample on the sampler queue; the result travels back in a Pass, and the
 * apply step stores it in the members and emits `changed` with the name of what moved. The
 * `sampling_` flag, set by the tick and cleared by the apply step, keeps passes from overlapping.
 * The constructor wires windows, workers and queues before the first tick, later start-up work
 * waits for the event loop, and quitting hands back fans, guards and VPN before the process ends.
 * Controllers for fans, internet guard, network trail and VPN are made on first use.
 */
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "LinkCore/NetGuardPush.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/SystemSleep.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"

#include "Platform/Clock.hpp"
#include "Platform/ExitWatcher.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Alerts/AlertNotice.hpp"
#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"
#include "Tavrin_Kelvane/Assistant/AssistantLink.hpp"
#include "Tavrin_Kelvane/Entry/EmbeddedTool.hpp"
#include "Tavrin_Kelvane/Guard/GuardWorker.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/Move/MoveWindowController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailPush.hpp"
#include "Tavrin_Kelvane/Notices/QueueNotices.hpp"
#include "Tavrin_Kelvane/Monitor/RequestWindows.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionPanelController.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupWindowController.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskPanelController.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"
#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Power/PowerRecorder.hpp"
#include "VantorCore/Power/UPSMeterPoller.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Simulators/SimKeeper.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"

#include <QApplication>
#include <QPointer>
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The shared monitor: set by its constructor, cleared when it goes.
Monitor* sharedMonitor = nullptr;

// Seconds between two saves of the load trace by the shared monitor; with passes 3 s apart that is
// about every twentieth pass.
constexpr double traceEvery = 60;
// Seconds between two saves of the metric history, so about every fifth pass.
constexpr double historyEvery = 15;
// Free space per volume is recorded on the first publish and then once more than an hour has gone
// by.
constexpr double freeSpaceEvery = 3600;
// The widgets are asked to reload at least this often, and at once on a change of level.
constexpr double widgetReloadEvery = 300;
// The published action list holds at most this many entries, the newest ones.
constexpr int shownActions = 12;
// How long quitting waits for a pass that is still sampling.
constexpr auto quitWait = std::chrono::seconds(5);

}  // namespace

// What a pass carries from the sampler queue back to the GUI thread.
struct Monitor::Pass {
    std::optional<VantorSnapshot> snapshot;  // absent when the sample failed
    // Absent when the simulator look gave none; publishSimulators then publishes an empty list.
    std::optional<SimLedger> ledger;
    std::vector<ProcessSample> processes;  // every process of the sample
    // Absent for a preview monitor, and the apply step then leaves the VPN controller and the
    // sleep watcher alone.
    std::optional<VPNDetect::Reading> vpn;
};

// `options` is moved into options_ first, so everything below reads options_. The missing hooks
// are filled in before anything can call them, and later code calls now, sample, beep and exitNow
// without testing them.
Monitor::Monitor(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), preview_(options_.preview),
      requests_(
          [this](std::string_view name) {
              // Every name is passed on to the seam, and "relocation.watch" also starts a real
              // look at the moved folders.
              call(name);
              if (name == "relocation.watch") watchMovedFolders();
          },
                [this](std::function<std::string()> scan, std::function<void(std::string)> answer) {
                    runScan(std::move(scan), std::move(answer));
                }) {
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.exitNow) options_.exitNow = [] { ::_exit(0); };
    // The two defaults belong together: takeSamples() hands over the processes gathered by the
    // sample just taken, so a pass has to call sample() before processes(). With an injected
    // sample and no injected processes, the pass carries an empty process list.
    if (!options_.sample) {
        sampler_ = std::make_unique<Sampler>(VantorConfig::load(), 0.06);
        options_.sample = [this] { return sampler_->sample(); };
        // The pass takes the samples over; the sampler makes new ones on its next call.
        if (!options_.processes) options_.processes = [this] { return sampler_->takeSamples(); };
    }
    guardWorker_ = std::make_unique<GuardWorker>(this, options_.guardCgroups);
    ExtrasProbes::Options extras;
    if (options_.extrasReaders) extras.readers = *options_.extrasReaders;
    extras_ = std::make_unique<ExtrasProbes>(std::move(extras));
    simKeeper_ = std::make_unique<SimKeeper>();
    help_ = std::make_unique<HelpWindowController>();
    selfUpdater_ = options_.selfUpdater ? options_.selfUpdater() : std::make_unique<SelfUpdater>();
    loginItem_ = LoginItem::status();
    // Counting starts now, so the first trace save comes a full 60 s after start, while the
    // history is saved on the first publish.
    traceSaved_ = options_.now();
    embeddedCLI_ = EmbeddedTool::ofThisProgram();
    assistant_ = std::make_unique<AssistantLink>(AssistantLink::Hooks{
        options_.now, [this] { Q_EMIT changed(Published::integration); },
        [this] { Q_EMIT changed(Published::connecting); }, options_.assistantSetup});
    // Three separate serial queues, so a long disk scan or a slow look at moved folders does not
    // hold up the sampling pass.
    queue_ = std::make_unique<SerialQueue>("vantor.sampler");
    scans_ = std::make_unique<SerialQueue>("vantor.scans");
    moves_ = std::make_unique<SerialQueue>("vantor.moves");

    // A preview monitor does not become the shared one, so the steps guarded by isShared (power
    // recording, trace and disk-health saves, queue notices) are skipped for it.
    if (!preview_) {
        sharedMonitor = this;
        // The UPS's output watts come from its meter, read in the background at its own pace.
        upsMeter_ = std::make_unique<UPSMeter::Poller>();
        PowerRecorder::Options powerOptions;
        // The lambda holds a plain pointer to the poller. That works because upsMeter_ is declared
        // before power_, so the recorder is destroyed first; swapping the two members would leave
        // it dangling.
        powerOptions.meter = [meter = upsMeter_.get()](bool upsPresent,
                                                       double uptime) -> std::optional<PowerRecorder::MeterReading> {
            std::optional<UPSMeter::Reading> reading = meter->latest(upsPresent, uptime);
            if (!reading) return std::nullopt;
            return PowerRecorder::MeterReading{reading->watts, reading->measured};
        };
        power_ = std::make_unique<PowerRecorder>(PowerHistory::defaultDirectory(), std::nullopt, std::move(powerOptions));
        // The disk health known from the previous run is the starting point for the alerts;
        // publish() writes it back when an update changes it.
        alerts_.disks = DiskHealthState::load(DiskHealthState::appFile);
    }
    if (!options_.beep) options_.beep = [] { QApplication::beep(); };
    // The panel gets functions instead of references because suggestions_ is made further down and
    // does not exist yet; the suggestions in turn show and hide this panel through their own
    // hooks.
    panel_ = std::make_unique<SuggestionPanelController>(SuggestionView::Source{
        [this]() -> QuitSuggestions& { return *suggestions_; },
        [this]() -> const std::optional<VantorSnapshot>& { return snapshot_; }});
    // The panel follows the shown suggestion, and the load while one is shown.
    connect(this, &Monitor::changed, this, [this](Published which) {
        if (which == Published::suggestion) panel_->follow(true);
        else if (which == Published::snapshot) panel_->follow(false);
    });
    // Made before the suggestions, which keep working through *quits_. The member order matches,
    // so the suggestions are also destroyed first.
    quits_ = std::make_unique<AppQuits>(AppQuits::Hooks{options_.now, options_.beep, [this] { setActions(); },
                                                        [this] { Q_EMIT changed(Published::ignoredQuit); },
                                                        [this] { tick(); }, {}});
    // Has to be filled in before the lines below, which hand copies of this pointer to the
    // suggestions, the low-disk panel and the request windows.
    if (!options_.sounds) options_.sounds = systemSoundSink();
    // A shown proposal sounds "Tink", as the cleanup, move and uninstall proposals do.
    suggestions_ = std::make_unique<QuitSuggestions>(
        QuitSuggestions::Hooks{options_.now, [this] { Q_EMIT changed(Published::suggestion); }, [this] { setActions(); },
                               [this] { panel_->show(); }, [this] { panel_->orderOut(); },
                               [sounds = options_.sounds] { sounds->play("Tink"); }},
        *quits_);
    lowDisk_ = std::make_unique<LowDiskPanelController>(LowDiskPanelController::Hooks{
        options_.now, options_.sounds, {}, {}, [this](MainSection section) { showMainWindow(section); }});
    CleanupModel::Backend cleanupBackend;
    cleanupBackend.now = options_.now;
    cleanup_ = std::make_unique<CleanupWindowController>(std::move(cleanupBackend));
    cleanup_->setOpenUninstall([this] { showMainWindow(MainSection::uninstall); });
    requests_.setCleanupWindow(requestWindow(*cleanup_, options_.sounds));
    move_ = std::make_unique<MoveWindowController>(options_.moveWindow);
    requests_.setMoveWindow(requestWindow(*move_, options_.sounds));
    if (!preview_) {
        uninstall_ = std::make_unique<UninstallWindowController>();
        requests_.setUninstallWindow(requestWindow(*uninstall_, options_.sounds));
    }

    if (preview_) {
        ProcessTable::setRetryHung(true);
        options_.sample();  // primes the rates
        // The pause blocks the constructor and gives the second sample a span of one second over
        // which to work out its rates.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        snapshot_ = options_.sample();
        history_.add(*snapshot_);
        setActions();
        assistant_->readNow();
        // A preview monitor ends here: no timer, no start-up work, no undoing of an earlier run's
        // guard and no quit handler. timerId_ stays 0, which the destructor checks.
        return;
    }

    call("terminal.registerHotKey");
    // Start-up work that runs once the constructor has returned and the first pass is
    // already on its way.
    QTimer::singleShot(0, this, [this] { startUp(); });
    ProcessTable::setRetryHung(true);
    // What a previous run left slowed or paused gets its priority back or runs again.
    guardWorker_->undoAll(OverloadGuard::load());
    // Without an application object there is no aboutToQuit signal, and willTerminate() then runs
    // only when called directly.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &Monitor::willTerminate);
    }
    // Loaded before the first tick, because the assignment replaces the whole trace and would wipe
    // out samples already added.
    trace_ = VantorStore::loadTrace(options_.now());
    // Starts a pass at once; the timer alone would leave the windows without a snapshot for the
    // first three seconds.
    tick();
    timerId_ = startTimer(Monitor::tickMilliseconds);
}

// Jobs on the queues capture a plain `this`, so the queues are emptied while the other members
// still exist. Answers such a job has posted with this monitor as receiver are discarded by Qt
// when the object goes.
Monitor::~Monitor() {
    if (timerId_ != 0) killTimer(timerId_);
    // The queues end first: work still queued there runs before they go.
    queue_.reset();
    // Comes before the queue's reset, which waits for the work on it, so that a scan under way
    // need not run its full length.
    requests_.cancelScan();
    scans_.reset();
    moves_.reset();
    extras_.reset();
    // Another monitor may have taken the shared place since; its pointer is left alone.
    if (sharedMonitor == this) sharedMonitor = nullptr;
}

Monitor* Monitor::shared() { return sharedMonitor; }

FanController& Monitor::fans() {
    if (fans_) return *fans_;
    fans_ = options_.fans ? options_.fans() : std::make_unique<FanController>();
    // The helper lifts every ceiling when the application's connection ends: the
    // recorded ones are forgotten with it. The controller goes with the monitor.
    fans_->onConnectionLost = [this] {
        // With no ceiling recorded there is nothing to forget, so listeners are not woken and
        // nothing is written.
        if (overloadGuard_.limited.empty()) return;
        overloadGuard_.limited.clear();
        Q_EMIT changed(Published::overloadGuard);
        overloadGuard_.save();
    };
    return *fans_;
}

NetGuardController& Monitor::netGuard() {
    if (netGuard_) return *netGuard_;
    if (options_.netGuard) {
        netGuard_ = options_.netGuard(*this);
    } else {
        NetGuardController::Options guard;
        guard.preview = preview_;
        // Handed over as a function, so building the guard does not itself create the fan
        // controller.
        guard.fans = [this] { return &fans(); };
        guard.now = options_.now;
        guard.notify = [this](const QString& title, const QString& body, const QString& identifier) {
            notices().post(title, body, identifier);
        };
        // Each switch goes to the paired devices that want it, with its retries; the
        // poster lives as long as the controller, and its retries end with it.
        guard.push = [poster = std::make_shared<NetGuardPush::InternetPoster>()](const NetGuardHistoryEntry& entry) {
            poster->post(entry, RemoteIdentity::deviceName());
        };
        netGuard_ = std::make_unique<NetGuardController>(std::move(guard));
    }
    return *netGuard_;
}

NetTrailKeeper& Monitor::netTrail() {
    if (netTrail_) return *netTrail_;
    if (options_.netTrail) {
        netTrail_ = options_.netTrail(*this);
    } else {
        NetTrailKeeper::Options trail;
        trail.collector = [this] { return embeddedCLI_; };
        trail.push = [](const NetTrailAlert& alert) { NetTrailPush::post(alert); };
        trail.now = options_.now;
        trail.notify = [this](const QString& title, const QString& body, const QString& identifier) {
            notices().post(title, body, identifier);
        };
        netTrail_ = std::make_unique<NetTrailKeeper>(std::move(trail));
    }
    return *netTrail_;
}

VPNController& Monitor::vpn() {
    if (vpn_) return *vpn_;
    if (options_.vpn) {
        vpn_ = options_.vpn(*this);
    } else {
        VPNController::Hooks hooks;
        hooks.now = options_.now;
        hooks.notice = [this](const std::string& title, const std::string& body) {
            notices().post(QString::fromStdString(title), QString::fromStdString(body));
        };
        vpn_ = std::make_unique<VPNController>(std::move(hooks));
    }
    return *vpn_;
}

void Monitor::call(std::string_view neighbour) const {
    if (options_.neighbour) options_.neighbour(neighbour);
}

void Monitor::watchMovedFolders() {
    // The queue is null before the constructor has made it and again once the destructor has ended
    // it; a request for a look at such a time is ignored.
    if (!moves_) return;
    moves_->async([this] {
        // The looks at the moved folders are utility work: their thread runs at nice 10
        // (each thread the queue starts).
        static thread_local const bool lowered = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) == 0;
        (void)lowered;
        std::vector<Relocation::Record> away = Relocation::watch("vantor");
        // The comparison and the assignment are done on the GUI thread, where movedAway_ is read,
        // and an unchanged list emits nothing.
        QMetaObject::invokeMethod(
            this,
            [this, away = std::move(away)]() mutable {
                if (away == movedAway_) return;
                movedAway_ = std::move(away);
                Q_EMIT changed(Published::movedAway);
            },
            Qt::QueuedConnection);
    });
}

void Monitor::startUp() {
    call("sessionHost.check");
    call("netTrail.refresh");
    NetTrailKeeper& trail = netTrail();
    trail.refresh();
    trail.startRefreshing();
    // refresh() above has already run when the settings are looked at; a trail that is switched
    // off is refreshed but not launched.
    if (trail.settings().enabled) trail.launch();
    // An installed copy brings the assistant hooks up to date, off the GUI thread.
    std::error_code noProgram;
    // With the error code passed in, an unreadable link yields an empty path instead of an
    // exception.
    assistant_->refreshHooksAtStart(std::filesystem::read_symlink("/proc/self/exe", noProgram).string());
    call("companions.noteConnections");
    if (options_.modules) options_.modules->noteConnections();
    call("multiplexer.start");
    call("companionRequests.observe");
    if (options_.observeCompanionRequests) options_.observeCompanionRequests(*this);
    // The owner's "Открывать окно Tavrin Kelvane при запуске", and the first launch, whose
    // main window carries the first-run tour.
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    // An unset flag counts as false. On a first launch both are unset, so the second condition
    // opens the window; after the tour is done, only monitorAtLaunch opens it. If the defaults
    // cannot be opened, neither applies.
    if (defaults && (defaults->flag("monitorAtLaunch").value_or(false) ||
                     !defaults->flag("firstRunTourDone").value_or(false))) {
        showMainWindow(std::nullopt);
    }
    const std::vector<std::string>& arguments = options_.arguments;
    if (std::find(arguments.begin(), arguments.end(), "--open-move") != arguments.end()) {
        showMainWindow(MainSection::move);
    }
}

void Monitor::showMainWindow(std::optional<MainSection> section) {
    if (options_.showMainWindow) options_.showMainWindow(*this, section);
}

void Monitor::showTour() {
    if (options_.showTour) options_.showTour(*this);
}

void Monitor::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) tick();
}

// Dropped ticks are not made up for. If a pass takes 7 s, the ticks at 3 s and 6 s do nothing and
// the one at 9 s starts the next pass.
void Monitor::tick() {
    if (sampling_) return;  // the pass before has not reached its apply step: this tick is dropped
    sampling_ = true;
    extras_->kick(watching_, AlertRuleChoice::enabledAlertRules().count(AlertRule::offline) > 0);
    // Decided here on the GUI thread, because the shared pointer is a plain variable that the
    // sampler queue should not read.
    const bool isShared = shared() == this;
    queue_->async([this, isShared] { sampleInBackground(isShared); });
}

void Monitor::setWatching(bool watching) {
    if (watching == watching_) return;
    // Takes effect with the next tick, which passes the flag to the extras probes as `fast`.
    watching_ = watching;
    Q_EMIT changed(Published::watching);
}

void Monitor::showJobQueue(std::vector<QueueTicket> tickets) {
    if (tickets == jobQueue_) return;
    jobQueue_ = std::move(tickets);
    Q_EMIT changed(Published::jobQueue);
}

void Monitor::refreshPublicAddress() {
    // A repeated request during a lookup does not announce the flag again.
    if (!fetchingAddress_) {
        fetchingAddress_ = true;
        Q_EMIT changed(Published::fetchingAddress);
    }
    // The lookup's queue is drained before this monitor goes, so `this` is still there.
    extras_->fetchPublicAddress([this](bool) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Runs whether or not an address was found, so a failed lookup also ends the
                // fetching state. If a pass is already under way, this tick is dropped and a later
                // pass carries the address.
                tick();
                fetchingAddress_ = false;
                Q_EMIT changed(Published::fetchingAddress);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the sampler queue and leaves the published members alone: whatever the GUI thread needs
// goes into the Pass. An exception from any step in the try block abandons the whole pass.
void Monitor::sampleInBackground(bool isShared) {
    auto pass = std::make_shared<Pass>();
    try {
        VantorSnapshot snapshot = options_.sample();
        if (options_.processes) pass->processes = options_.processes();
        // Takes the latest readings the probes have finished and does not wait for a probe still
        // running. They are added before the status is saved, so the stored status has them too.
        snapshot.extras = extras_->extras();
        VantorStore::saveStatus(snapshot);
        if (isShared) {
            call("powerRecorder.record");
            if (power_) power_->record(snapshot.sensors, options_.now(), Clock::monotonicSeconds());
        }
        const Date now = options_.now();
        const std::vector<QueueTicket> tickets = JobQueue::current(now);
        pass->ledger = simKeeper_->look(pass->processes, tickets, now);
        if (pass->ledger) {
            // Read anew in each pass that has a ledger, so a changed setting works from the next
            // pass without a restart.
            const QueueGuardSettings settings = QueueGuardSettings::loadShared();
            simKeeper_->shutDownIdle(
                *pass->ledger, settings.shutDownIdleSimulators, now, SimHealth::load(), [] { return SimLedger::load(); },
                [](const std::string& udid) { return SimLedger::shutDown(udid); });
        }
        call("vpn.read");
        if (!preview_) pass->vpn = options_.vpnReading ? options_.vpnReading() : VPNDetect::read();
        // Set last on purpose: a snapshot in the Pass means every step before it succeeded. If the
        // VPN reading throws, the snapshot stays absent and nothing from this pass is published.
        pass->snapshot = std::move(snapshot);
    } catch (const std::exception& error) {
        // A failed sample ends this pass without publishing; the next tick starts afresh.
        // Standard error hears of it once until the failure changes or a pass succeeds.
        if (error.what() != lastSampleFailure_) {
            lastSampleFailure_ = error.what();
            std::fprintf(stderr, "tavrin-kelvane: a sample failed: %s\n", error.what());
        }
    }
    if (pass->snapshot) lastSampleFailure_.clear();
    // Posted after a failure as well, since the apply step is what clears sampling_; without it
    // every later tick would be dropped.
    QMetaObject::invokeMethod(this, [this, pass] { applySample(pass); }, Qt::QueuedConnection);
}

void Monitor::applySample(std::shared_ptr<Pass> pass) {
    // Cleared before anything else, so that a failed pass frees the way too and a tick() asked for
    // during publishing can start a new pass.
    sampling_ = false;
    if (!pass->snapshot) return;
    call("vpn.update");
    if (pass->vpn) {
        const auto& sensors = pass->snapshot->sensors;
        // Three states: true or false from the battery reading, and absent when there are no
        // sensors or no battery.
        std::optional<bool> onAC;
        if (sensors && sensors->battery) onAC = sensors->battery->onAC;
        // Tried again on later passes for as long as no bus address is available; once made, the
        // watcher is kept until quitting.
        if (!sleep_) {
            const std::string bus = options_.sleepBus.value_or(SystemSleep::systemBusAddress());
            if (!bus.empty()) {
                // The callbacks come on the watcher's own thread and may be delivered after the
                // monitor is gone. They are therefore posted to the application object, and the
                // monitor is checked on the GUI thread.
                QPointer<Monitor> self(this);
                sleep_ = std::make_unique<SystemSleep>(
                    bus,
                    [self](SystemSleep::Completion done) {
                        QMetaObject::invokeMethod(qApp, [self] {
                            // Tests vpn_ directly; calling vpn() here would create a controller
                            // just to tell it about a sleep.
                            if (self && self->vpn_) self->vpn_->willSleep();
                        }, Qt::QueuedConnection);
                        done();
                    },
                    [self] {
                        QMetaObject::invokeMethod(qApp, [self] {
                            if (self && self->vpn_) self->vpn_->didWake();
                        }, Qt::QueuedConnection);
                    });
            }
        }
        vpn().update(*pass->vpn, onAC);
    }
    call("netGuard.tick");
    netGuard().update();
    publish(*pass->snapshot);
    updateFans(options_.now());
    updateSimulators(*pass->snapshot, pass->processes);
    publishSimulators(pass->ledger);
}

// Each member is assigned before its signal goes out, so a listener reading it back sees the new
// value. The clock is read again between steps because listeners and file writes take time.
void Monitor::publish(const VantorSnapshot& sample) {
    const bool isShared = shared() == this;
    if (sample.sensors) {
        traffic_.add(sample.sensors);
        Q_EMIT changed(Published::traffic);
    }
    snapshot_ = sample;
    Q_EMIT changed(Published::snapshot);

    Date now = options_.now();
    std::vector<QueueTicket> tickets = JobQueue::shown(JobQueue::current(now), now);
    if (tickets != jobQueue_) {
        jobQueue_ = tickets;
        Q_EMIT changed(Published::jobQueue);
    }
    std::optional<SimHealth> health = SimHealth::load();
    if (health != simHealth_) {
        simHealth_ = std::move(health);
        Q_EMIT changed(Published::simHealth);
    }
    if (isShared) postQueueNotices();
    call("widget.save");
    saveWidgetSnapshot(sample);
    lowDisk_->evaluate(sample.metrics);
    now = options_.now();
    // An absent date means nothing was recorded in this run, so the first publish records at once.
    if (!freeRecorded_ || Clock::secondsBetween(*freeRecorded_, now) > freeSpaceEvery) {
        freeRecorded_ = now;
        std::vector<std::pair<std::string, std::int64_t>> free;
        for (const SystemMetrics::Volume& v : sample.metrics.volumes) free.emplace_back(v.path, v.freeBytes);
        DiskHistory::recordFree(free, now);
    }
    history_.add(sample);
    Q_EMIT changed(Published::history);
    now = options_.now();
    trace_.add(sample);
    trace_.note(tickets, now);
    Q_EMIT changed(Published::trace);
    if (isShared && Clock::secondsBetween(traceSaved_, now) >= traceEvery) {
        traceSaved_ = now;
        VantorStore::saveTrace(trace_);
    }
    if (!historySaved_ || Clock::secondsBetween(*historySaved_, now) >= historyEvery) {
        historySaved_ = now;
        VantorStore::saveHistory(history_);
    }
    // Copied before the update, which changes alerts_.disks in place; the comparison below then
    // avoids a file write when nothing changed.
    const DiskHealthState old = alerts_.disks;
    for (const AlertWatch::Fired& fired : alerts_.update(sample, AlertRuleChoice::enabledAlertRules(), options_.now())) {
        postAlert(fired);
    }
    if (isShared && alerts_.disks != old) alerts_.disks.save(DiskHealthState::appFile);

    const std::vector<FanInfo> noFans;
    std::optional<double> cpu;
    // The maximum reading wins: with a maximum of 91 and a general reading of 74 the fans get 91,
    // without a maximum they get 74. Without sensors the value stays absent and the fan list is
    // empty, but the controller is still updated.
    if (sample.sensors) cpu = sample.sensors->cpuMaxCelsius ? sample.sensors->cpuMaxCelsius : sample.sensors->cpuCelsius;
    fans().update(sample.sensors ? sample.sensors->fans : noFans, cpu);
    setActions();
    suggestions_->suggestQuitIfOverloaded(sample);
    suggestions_->expireAutoSuggestions(sample);
    suggestions_->checkSuggestions();
    suggestions_->applyRemoteAnswers();
    requests_.check(options_.now());
    call("selfUpdater.dailyCheck");
    selfUpdater_->checkDaily();
    call("companions.autoCheck");
    if (options_.modules) options_.modules->autoCheckIfDue();
    requests_.checkUninstallFailures(options_.now());
}

void Monitor::saveWidgetSnapshot(const VantorSnapshot& sample) {
    WidgetSnapshot(sample).save();
    const LoadLevel level = sample.assessment.level;
    const Date now = options_.now();
    // The summary is saved every time; only the reload is held back. At an unchanged level, a
    // reload 120 s ago means return, one 301 s ago means reload; a new level reloads at once. On
    // the first call widgetLevel_ is absent, equals no level, and so leads to a reload.
    if (widgetLevel_ == level && widgetReloaded_ && !(Clock::secondsBetween(*widgetReloaded_, now) > widgetReloadEvery))
        return;
    WidgetSnapshot::reloadAllTimelines(now);
    widgetLevel_ = level;
    widgetReloaded_ = now;
}

void Monitor::updateFans(Date now) { fans().refreshHelperState(Clock::secondsSince1970(now)); }

void Monitor::publishSimulators(const std::optional<SimLedger>& ledger) {
    std::vector<SimLedger::Device> devices;
    if (ledger) {
        for (const auto& [udid, device] : ledger->devices) devices.push_back(device);
    }
    // Sorted by name, then by udid, so devices sharing a name keep a fixed order and the
    // comparison below reports real changes instead of a reshuffle.
    std::stable_sort(devices.begin(), devices.end(), [](const SimLedger::Device& a, const SimLedger::Device& b) {
        return a.name != b.name ? a.name < b.name : a.udid < b.udid;
    });
    if (devices != simulators_) {
        simulators_ = std::move(devices);
        Q_EMIT changed(Published::simulators);
    }
}

void Monitor::setActions() {
    // Read from the log's end: the log is never cut, and this runs on the GUI thread.
    actions_ = VantorStore::newestActions(shownActions);
    // Emitted on every call, without comparing the list with the one before.
    Q_EMIT changed(Published::actions);
}

void Monitor::willTerminate() {
    // A second call, for instance a direct one followed by aboutToQuit, does nothing.
    if (terminated_) return;
    terminated_ = true;
    cleanup_->setTerminating(true);
    move_->terminating = true;
    if (uninstall_) uninstall_->setTerminating();
    call("windows.terminating");
    call("netGuard.releaseRank");
    // Done while the fan controller is still in use, because the guard's ranking goes through it.
    // The member is tested directly so that quitting does not create a guard; the trail and the
    // VPN below are handled the same way.
    if (netGuard_) netGuard_->releaseRank();
    call("netTrail.stop");
    if (netTrail_) netTrail_->stop();
    fans().resetAll();
    call("vpn.shutdown");
    if (vpn_) vpn_->stop();
    sleep_.reset();
    requests_.cancelScan();
    // The power history is saved on the sampler queue, after a pass under way there. A
    // pass stuck for longer is left behind: the process then ends without waiting for it.
    auto saved = std::make_shared<std::promise<void>>();
    // The job shares ownership of the promise, so it can still set the value after this function
    // has given up waiting and returned.
    std::future<void> done = saved->get_future();
    queue_->async([this, saved] {
        call("powerHistory.save");
        if (power_) power_->save(true);
        saved->set_value();
    });
    // The wait ends as soon as the save is done: a pass needing 2 s more delays quitting by about
    // 2 s, and one still running after 5 s counts as stuck.
    const bool stuck = done.wait_for(quitWait) != std::future_status::ready;
    if (shared() == this) VantorStore::saveTrace(trace_);
    undoOverloadGuard();
    // Comes last because the default exit runs no destructors: the trace has to be saved and the
    // guard undone by then. Returning normally would lead to the destructor, which waits for the
    // stuck queue.
    if (stuck) options_.exitNow();
}

// The scan runs on the scans queue, one after another, and the answer is called on the GUI thread.
// If the monitor is gone by then, the answer is not called.
void Monitor::runScan(std::function<std::string()> scan, std::function<void(std::string)> answer) {
    scans_->async([this, scan = std::move(scan), answer = std::move(answer)] {
        std::string json = scan();
        QMetaObject::invokeMethod(
            this, [answer, json = std::move(json)] { answer(json); }, Qt::QueuedConnection);
    });
}

void Monitor::postAlert(const AlertWatch::Fired& fired) {
    const AlertNotice::Text notice = AlertNotice::forAlert(fired);
    notices().post(notice.title, notice.body);
}

UserNotifications& Monitor::notices() {
    if (!notices_) notices_ = std::make_unique<UserNotifications>();
    return *notices_;
}

void Monitor::setLoginItem(bool on) {
    // A failure is dropped: the state read anew shows the outcome.
    if (on) LoginItem::registerProgram(QCoreApplication::applicationFilePath().toStdString());
    else LoginItem::unregister();
    loginItem_ = LoginItem::status();
    Q_EMIT changed(Published::loginItem);
}

void Monitor::refreshLoginItem() {
    const LoginItemStatus now = LoginItem::status();
    // Unlike setLoginItem(), which emits after every switch, this stays quiet when the state is
    // the same.
    if (now == loginItem_) return;
    loginItem_ = now;
    Q_EMIT changed(Published::loginItem);
}

const std::optional<Integration::Status>& Monitor::integration() const { return assistant_->status(); }

bool Monitor::connecting() const { return assistant_->connecting(); }

void Monitor::refreshIntegration() { assistant_->refresh(); }

void Monitor::toggleIntegration() { assistant_->toggle(embeddedCLI_); }
