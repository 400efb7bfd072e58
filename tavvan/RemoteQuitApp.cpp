#include "Platform/AppRoots.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "TermCore/Services/RemoteServices.hpp"
#include "TermCore/Services/RunningApps.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Actions/QuitWatch.hpp"
#include "VantorCore/Actions/RunningApp.hpp"
#include "VantorCore/Actions/Simulators.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RunningCopy.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace RemoteServices {

namespace {

using Term::RunningApps::Registry;

// A bundle path that could stand for half the system: not absolute, the root or a folder
// right under it, the home folder or a folder above it. Killing "every process of" such
// a path would reach far beyond one app.
bool tooWide(const std::string& bundlePath) {
    const std::filesystem::path path = std::filesystem::path(bundlePath).lexically_normal();
    if (!path.is_absolute() || std::distance(path.begin(), path.end()) < 3) return true;
    const std::string home = std::filesystem::path(Paths::home()).lexically_normal().string();
    const std::string text = path.string();
    return home == text || home.rfind(text + "/", 0) == 0;
}

// Sends SIGKILL to this user's processes running from the bundle, each only while it is
// still the process just read; answers how many are left afterwards.
std::size_t killBundle(const std::string& bundlePath) {
    for (std::int32_t pid : Uninstall::processes(bundlePath))
        if (std::optional<ProcessReading> reading = ProcessTable::basic(pid))
            (void)RunningApp::forceTerminate(pid, reading->startTicks);
    pauseFor(0.5);
    return Uninstall::processes(bundlePath).size();
}

void shutDownSimulatorsLogged(const std::string& name) {
    const Simulators::Shutdown shutdown = Simulators::shutDownAll(90);
    VantorStore::log({Clock::now(), "owner", "simulators_shutdown", 0, name, shutdown.message});
}

}  // namespace

RemoteResult quitApp(const RemoteQuit& request) {
    const std::string& name = request.name;
    if (tooWide(request.bundlePath))
        return result(false, name + " is not an app Tavrin Kelvane may quit", "Tavrin Kelvane не закрывает " + name,
                      "Tavrin Kelvane לא סוגר את " + name);

    // Two samples so that the apps carry their rates.
    Sampler sampler(VantorConfig::load(), 0, RemoteServices::answerHeldFiles());
    (void)sampler.sample();
    pauseFor(0.2);
    (void)sampler.sample();
    const ProcessMap& readings = sampler.lastReadings();
    const Registry registry(readings, AppRoots::shared().current(), ::getuid());
    const Term::RunningApps::QuitTarget target =
        Term::RunningApps::quitTarget(request, sampler.lastApps(), readings, registry);
    if (target.refused) return *target.refused;

    // The Simulator app stands for the simulators only where there is an xcrun to stop them.
    const bool simulator =
        QuitPlan::forBundle(request.bundlePath).kind == QuitPlan::shutDownSimulators && !ProgramPath::find("xcrun").empty();

    // The process to act on, while it is still the sampled one of that app.
    std::optional<std::int32_t> accepted;
    std::uint64_t acceptedTicks = 0;
    if (target.pid) {
        const std::vector<AppGroup>& apps = sampler.lastApps();
        auto group = std::find_if(apps.begin(), apps.end(), [&](const AppGroup& g) { return g.bundlePath == request.bundlePath; });
        const std::optional<Term::RunningApps::Identity> identity = registry.identity(*target.pid);
        const bool sameBundle = identity && identity->bundle == request.bundlePath;
        const bool sameID = identity && identity->id && group != apps.end() && group->bundleID == identity->id;
        auto reading = readings.find(*target.pid);
        if ((sameBundle || sameID) && reading != readings.end()) {
            accepted = *target.pid;
            acceptedTicks = reading->second.startTicks;
        }
    }

    bool ignored = false;
    std::size_t remaining = 0;
    if (request.force) {
        if (accepted) {
            (void)RunningApp::forceTerminate(*accepted, acceptedTicks);
        } else if (target.pid && *target.pid >= 1) {
            // Only the process that was sampled under that pid: its owner and start are checked again.
            if (auto sampled = readings.find(*target.pid); sampled != readings.end()) {
                std::optional<ProcessReading> fresh = ProcessTable::basic(*target.pid);
                if (fresh && fresh->uid == sampled->second.uid && fresh->startTicks == sampled->second.startTicks)
                    (void)RunningApp::forceTerminate(*target.pid, fresh->startTicks);
            }
        }
        pauseFor(0.5);
        remaining = killBundle(request.bundlePath);
        if (simulator) remaining += static_cast<std::size_t>(Simulators::forceStopDevices(10).left);
    } else {
        if (accepted) (void)RunningApp::terminate(*accepted, acceptedTicks);
        if (simulator) std::thread(shutDownSimulatorsLogged, name).detach();
        else if (accepted) ignored = !QuitWatch::waitExit(*accepted, acceptedTicks, QuitWatch::grace);
    }

    std::string detail = std::string(request.force ? "force · " : "") + "iPhone";
    if (remaining >= 1) detail += " · " + std::to_string(remaining) + " left";
    VantorStore::log({Clock::now(), "owner", "quit_app", target.pid.value_or(request.pid), name, detail});

    if (ignored) {
        VantorStore::log({Clock::now(), "vantor", "quit_ignored", request.pid, name, "iPhone"});
        RemoteResult r = result(false, name + " did not quit: it is probably waiting for an answer in one of its windows. Use Force Quit.",
                                name + " не закрылась: наверное, ждёт ответа в своём окне. Нажмите «Принудительно».",
                                name + " לא נסגר: כנראה מחכה לתשובה בחלון שלו. הקישו \"סגירה בכוח\".");
        r.ignored = true;
        return r;
    }
    if (remaining >= 1) {
        const std::string n = std::to_string(remaining);
        return result(false, name + ": " + n + " processes have not exited yet", name + ": ещё не завершились процессы (" + n + ")",
                      name + ": תהליכים עדיין לא הסתיימו (" + n + ")");
    }
    if (request.force) return result(true, name + ": force quit", name + ": закрыта принудительно", name + ": נסגר בכוח");
    if (simulator)
        return result(true, name + ": shutting the simulators down", name + ": симуляторы выключаются", name + ": הסימולטורים נכבים");
    if (accepted) return result(true, name + ": asked to quit", name + ": попросили закрыться", name + ": התבקש להיסגר");
    return result(false, name + " is not running", name + " не запущена", name + " לא פועל");
}

}  // namespace RemoteServices
