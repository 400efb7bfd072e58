// Runs the application's monitor offscreen on the data folders of its environment, with
// this machine's sampler, so what the monitor does can be checked from outside: the clock
// stands still until the script moves it, the load level, the memory pressure and chosen
// processes' memory in the samples are the script's, and the script answers as the owner
// in the suggestion panel. Not installed.
//
// One command a line on standard input, one answer line each on standard output ("ok", a
// JSON line, or "error: " and why):
//   advance SECONDS        moves the clock on
//   tick                   one whole sampling pass, its guard action included
//   level LEVEL            the samples' load level from now on (ok, busy, overloaded, critical)
//   pressure PRESSURE      the samples' memory pressure from now on (normal, warning, critical)
//   memory PID MB          that process's memory in the samples from now on (and its
//                          app's, when it is an app's main process)
//   guard PID              the guard sees this process's tree from now on; it sees no
//                          other, so it never touches the machine's own agents
//   panel                  {"shown":..,"texts":[..],"ignoredQuit":..,"keptFor":{bundle path: seconds}}
//   close APP | keep APP   the app row's "Закрыть" or "Оставить", answered once the click
//                          has been handled
//   not-now                the panel's "Не сейчас", answered likewise
//   force                  force quits the app that ignored its quit
//   link                   the owner's switch of the assistant link, answered once it is
//                          done: {"connected":..} (false too when there is no tool to link)
//   notices                answered once every notice posted so far has reached the
//                          notification server (needs one on the session bus)
//   quit                   quits as the application does (also on SIGTERM and at the end of input)
// Samples start "ok" with "normal" pressure, whatever this machine's load, and every disk
// in them has 4 TiB free, however full this machine's are.

#include "Platform/CaughtSignal.hpp"
#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionPanelController.hpp"
#include "VantorCore/Advisor/Advisor.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr std::uint64_t MiB = 1048576;
constexpr std::int64_t roomyDisk = std::int64_t{4} << 40;  // 4 TiB
// How long a command waits for the monitor before it answers with an error.
constexpr double patience = 30;

// What the script has set; read on the sampler queue, written on the GUI thread.
struct Script {
    std::mutex mutex;
    Date now;
    LoadLevel level = LoadLevel::ok;
    std::string pressure = "normal";
    std::map<std::int32_t, std::uint64_t> memory;  // bytes, by pid
    std::set<std::int32_t> roots;                  // the trees the guard sees
};

// The processes of `list` in the trees with these roots.
std::vector<ProcessSample> withinTrees(const std::vector<ProcessSample>& list, const std::set<std::int32_t>& roots) {
    std::map<std::int32_t, std::int32_t> parents;
    for (const ProcessSample& process : list) parents[process.pid] = process.ppid;
    std::vector<ProcessSample> kept;
    for (const ProcessSample& process : list) {
        std::int32_t up = process.pid;
        for (int hops = 0; up > 1 && hops < 256 && !roots.count(up); ++hops) {
            auto parent = parents.find(up);
            up = parent == parents.end() ? 0 : parent->second;
        }
        if (roots.count(up)) kept.push_back(process);
    }
    return kept;
}

bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > patience * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the event loop until the work queued so far (a button's queued click) has run.
bool queuedWorkRan() {
    auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, [reached] { *reached = true; });
    return pumpUntil([reached] { return *reached; });
}

// The panel's button titled `title` in the row of the app `app` (outside the rows when
// `app` is empty); rows are named after their apps.
QAbstractButton* panelButton(Monitor& monitor, const QString& title, const QString& app) {
    QWidget* panel = monitor.panel().panel();
    if (!panel || !panel->isVisible()) return nullptr;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        if (button->text() != title) continue;
        if (app.isEmpty()) return button;
        for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
            if (up->accessibleName().isEmpty()) continue;
            if (up->accessibleName() == app) return button;
            break;
        }
    }
    return nullptr;
}

std::string panelState(Monitor& monitor, Date now) {
    nlohmann::json state;
    QWidget* panel = monitor.panel().panel();
    state["shown"] = panel && panel->isVisible();
    nlohmann::json texts = nlohmann::json::array();
    if (panel && panel->isVisible())
        for (QWidget* widget : panel->findChildren<QWidget*>()) {
            // Labels, and the one-line texts that end in "…" (a name in a row).
            if (auto* label = qobject_cast<QLabel*>(widget)) texts.push_back(label->text().toStdString());
            else if (auto* line = dynamic_cast<QueueWidgets::LineText*>(widget)) texts.push_back(line->text().toStdString());
        }
    state["texts"] = texts;
    state["ignoredQuit"] = monitor.ignoredQuit() ? nlohmann::json(monitor.ignoredQuit()->name) : nlohmann::json();
    nlohmann::json kept = nlohmann::json::object();
    for (const auto& [path, until] : monitor.suggestions().dismissedUntil())
        if (now < until) kept[path] = Clock::secondsBetween(now, until);
    state["keptFor"] = kept;
    return state.dump();
}

class Driver {
public:
    Driver() {
        script_.now = Clock::now();
        Monitor::Options o;
        o.now = [this] {
            std::lock_guard lock(script_.mutex);
            return script_.now;
        };
        o.sample = [this] {
            VantorSnapshot s = sampler_.sample();
            std::lock_guard lock(script_.mutex);
            ++samples_;
            s.metrics.timestamp = script_.now;
            // An app whose main process the script made heavy is assessed as heavy.
            bool appsChanged = false;
            for (AppGroup& app : s.apps) {
                auto set = script_.memory.find(app.mainPid);
                if (set == script_.memory.end()) continue;
                app.memoryBytes = set->second;
                appsChanged = true;
            }
            if (appsChanged) {
                std::vector<ProcessSample> aiTasks;
                for (const ProcessSample& process : sampler_.lastSamples())
                    if (process.category == ProcessCategory::aiTask) aiTasks.push_back(process);
                s.assessment.quitCandidates = Advisor::assess(s.metrics, s.apps, aiTasks, s.assessment.hungProcesses,
                                                              VantorConfig::load(),
                                                              QueueGuardSettings::loadShared().slotCeiling, 0)
                                                  .quitCandidates;
            }
            s.assessment.level = script_.level;
            s.metrics.memory.pressure = script_.pressure;
            // This machine's disks never decide: every volume in the samples has room.
            for (SystemMetrics::Volume& volume : s.metrics.volumes) {
                volume.totalBytes = std::max(volume.totalBytes, roomyDisk * 2);
                volume.freeBytes = std::max(volume.freeBytes, roomyDisk);
            }
            return s;
        };
        o.processes = [this] {
            std::vector<ProcessSample> list = sampler_.lastSamples();
            std::lock_guard lock(script_.mutex);
            list = withinTrees(list, script_.roots);
            for (ProcessSample& process : list) {
                auto set = script_.memory.find(process.pid);
                if (set != script_.memory.end()) process.memoryBytes = set->second;
            }
            return list;
        };
        // No drives, batteries, latency or public address: nothing leaves this machine.
        o.extrasReaders = ExtrasWatcher::Readers{[] { return std::vector<DriveHealth>{}; },
                                                 [] { return std::vector<DeviceBattery>{}; },
                                                 [](double) { return std::optional<double>(); },
                                                 [] { return std::optional<PublicAddress>(); }};
        monitor_ = std::make_unique<Monitor>(std::move(o));
    }

    Monitor& monitor() { return *monitor_; }

    // Carries out one command line; its answer.
    std::string run(const std::string& line) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string rest;
        std::getline(in >> std::ws, rest);
        if (command == "advance") {
            double seconds = 0;
            if (!(std::istringstream(rest) >> seconds) || seconds < 0) return "error: advance takes seconds";
            std::lock_guard lock(script_.mutex);
            script_.now += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
            return "ok";
        }
        if (command == "tick") return tick() ? "ok" : "error: the pass did not end";
        if (command == "level") {
            std::optional<LoadLevel> level = loadLevel(rest);
            if (!level) return "error: unknown level " + rest;
            std::lock_guard lock(script_.mutex);
            script_.level = *level;
            return "ok";
        }
        if (command == "pressure") {
            if (rest != "normal" && rest != "warning" && rest != "critical") return "error: unknown pressure " + rest;
            std::lock_guard lock(script_.mutex);
            script_.pressure = rest;
            return "ok";
        }
        if (command == "memory") {
            std::int32_t pid = 0;
            std::uint64_t megabytes = 0;
            if (!(std::istringstream(rest) >> pid >> megabytes) || pid <= 0) return "error: memory takes PID MB";
            std::lock_guard lock(script_.mutex);
            script_.memory[pid] = megabytes * MiB;
            return "ok";
        }
        if (command == "guard") {
            std::int32_t pid = 0;
            if (!(std::istringstream(rest) >> pid) || pid <= 1) return "error: guard takes a PID";
            std::lock_guard lock(script_.mutex);
            script_.roots.insert(pid);
            return "ok";
        }
        if (command == "panel") return panelState(*monitor_, now());
        if (command == "close" || command == "keep") {
            QAbstractButton* button =
                panelButton(*monitor_, command == "close" ? "Закрыть" : "Оставить", QString::fromStdString(rest));
            if (!button) return "error: no such button for " + rest;
            button->click();
            return queuedWorkRan() ? "ok" : "error: the click was not handled";
        }
        if (command == "not-now") {
            QAbstractButton* button = panelButton(*monitor_, "Не сейчас", {});
            if (!button) return "error: no panel";
            button->click();
            return queuedWorkRan() ? "ok" : "error: the click was not handled";
        }
        if (command == "force") {
            if (!monitor_->ignoredQuit()) return "error: no ignored quit";
            monitor_->quits().forceQuitIgnored();
            return "ok";
        }
        if (command == "link") {
            monitor_->toggleIntegration();
            if (!pumpUntil([this] { return !monitor_->connecting(); })) return "error: the switch did not end";
            const bool connected = monitor_->integration() && monitor_->integration()->connected();
            return nlohmann::json{{"connected", connected}}.dump();
        }
        if (command == "notices") {
            // Calls go to the server one at a time: a listing asked now is answered after them.
            auto answered = std::make_shared<bool>(false);
            monitor_->notices().deliveredNotificationIDs(QString(), [answered](const QStringList&) { *answered = true; });
            return pumpUntil([answered] { return *answered; }) ? "ok" : "error: the notification server did not answer";
        }
        return "error: unknown command " + command;
    }

private:
    Date now() {
        std::lock_guard lock(script_.mutex);
        return script_.now;
    }
    int samples() {
        std::lock_guard lock(script_.mutex);
        return samples_;
    }
    bool tick() {
        if (!pumpUntil([this] { return !monitor_->sampling(); })) return false;
        const int before = samples();
        monitor_->tick();
        return pumpUntil([&] {
            return samples() > before && !monitor_->sampling() && !monitor_->overloadGuardInFlight();
        });
    }

    Script script_;
    int samples_ = 0;
    // Used on the monitor's sampler queue only.
    Sampler sampler_{VantorConfig::load(), 0.06};
    std::unique_ptr<Monitor> monitor_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    WorkQueue mainQueue = [&app](std::function<void()> work) {
        QMetaObject::invokeMethod(&app, std::move(work), Qt::QueuedConnection);
    };
    std::vector<std::unique_ptr<CaughtSignal::Source>> quitSignals;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        quitSignals.push_back(CaughtSignal::watch(signal, mainQueue, [] { QCoreApplication::quit(); }));

    Driver driver;
    auto answer = [](const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    };
    // Lines are read on a thread of their own and carried out one by one on the GUI thread.
    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty()) continue;
            const bool last = line == "quit";
            QMetaObject::invokeMethod(
                &app,
                [&driver, &answer, line, last] {
                    if (last) {
                        QCoreApplication::quit();
                        return;
                    }
                    answer(driver.run(line));
                },
                Qt::BlockingQueuedConnection);
            if (last) return;
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    const int status = app.exec();
    // Quitting has run the monitor's quit handler (aboutToQuit); now it is said.
    answer("ok");
    // A reader still waiting for input is left behind: the process ends here.
    reader.detach();
    std::fflush(stdout);
    std::_Exit(status);
}
