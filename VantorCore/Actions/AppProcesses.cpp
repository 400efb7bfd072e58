/*
 * Finds the running processes that belong to an app's install folder and kills them on request. A
 * process is tied to a folder by looking up its executable in the AppRoots catalogue and comparing
 * the root found there. The public functions first put the folder itself through rootRefusal; of
 * and killEach then pass over this process, its ancestors and other users' processes. Processes
 * travel as a pid with its start ticks, and the ticks go along to RunningApp::forceTerminate.
 */
#include "VantorCore/Actions/AppProcesses.hpp"

#include "Platform/Paths.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Actions/RunningApp.hpp"

#include <algorithm>
#include <set>
#include <unistd.h>

namespace AppProcesses {

namespace {

// This process and every ancestor up to init.
std::set<std::int32_t> ownLine() {
    std::set<std::int32_t> line;
    // The walk ends when the parent pid is 0, as it is for init, or when a pid comes up a second
    // time, so a changing process tree cannot make it loop.
    for (std::int32_t pid = static_cast<std::int32_t>(::getpid()); pid > 0 && line.insert(pid).second;) {
        std::optional<ProcFs::Stat> stat = ProcFs::stat(ProcFs::defaultRoot, pid, false);
        // An ancestor that cannot be read ends the walk; the pids gathered so far are still
        // returned.
        if (!stat) break;
        pid = stat->ppid;
    }
    return line;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/opt/app//" becomes "/opt/app", while "/" keeps its only slash.
    return path;
}

bool thisUsers(std::int32_t pid) {
    // The effective uid of the status file: the proc files of a process that is not
    // dumpable belong to root.
    std::optional<ProcFs::Status> status = ProcFs::status(ProcFs::defaultRoot, pid);
    // A process whose status cannot be read counts as not this user's.
    return status && status->effectiveUid == static_cast<std::uint32_t>(::getuid());
}

// The install root of the process's executable, when AppRoots places it in one.
std::optional<std::string> rootOfProcess(std::int32_t pid, const AppRoots::Catalogue& catalogue) {
    std::optional<std::string> exe = ProcFs::executable(ProcFs::defaultRoot, pid);
    // An unreadable executable is passed as an empty string, so the catalogue has only the pid to
    // go by.
    std::optional<AppRoots::App> app = catalogue.appFor(exe.value_or(""), pid);
    if (!app) return std::nullopt;
    return app->root;
}

std::optional<std::string> refusalWithin(std::int32_t pid, const std::string& bundlePath,
                                         const AppRoots::Catalogue& catalogue, const std::set<std::int32_t>& line) {
    const std::string which = "pid " + std::to_string(pid);
    // Zero and negative numbers stop here too: kill() takes them as process groups or as every
    // process, not as one process.
    if (pid <= 1) return which + " is never signalled";
    if (line.count(pid)) return which + " is Tavrin Kelvane itself or one of its parents";
    if (!thisUsers(pid)) return which + " is not a process of this user";
    std::optional<std::string> root = rootOfProcess(pid, catalogue);
    if (!root || *root != bundlePath) {
        std::optional<std::string> exe = ProcFs::executable(ProcFs::defaultRoot, pid);
        return which + " runs " + (exe ? *exe : std::string("an unreadable executable")) + ", outside " + bundlePath;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> rootRefusal(const std::string& bundlePath) {
    const std::string path = withoutTrailingSlashes(bundlePath);
    const std::string home = withoutTrailingSlashes(Paths::home().string());
    // Both sides have lost their trailing slashes, so "/usr/" is refused like "/usr". The empty
    // test comes first because front() needs a character.
    if (path.empty() || path.front() != '/' || path == "/" || path == "/usr" || path == home)
        return "\"" + bundlePath + "\" is not an app's install folder";
    return std::nullopt;
}

std::optional<std::string> refusal(std::int32_t pid, const std::string& bundlePath, const AppRoots::Catalogue& catalogue) {
    if (auto refused = rootRefusal(bundlePath)) return refused;
    return refusalWithin(pid, bundlePath, catalogue, ownLine());
}

Lookup find(const std::string& bundlePath, const std::optional<std::string>& bundleID, std::int32_t pid,
            const AppRoots::Catalogue& catalogue) {
    if (auto refused = rootRefusal(bundlePath)) return {std::nullopt, refused};
    // The first test in refusalWithin answers for pid 1, so an empty ancestor set is enough.
    if (pid == 1) return {std::nullopt, refusalWithin(pid, bundlePath, catalogue, {})};
    if (pid > 1) {
        // The ticks are read before the checks: if the pid changes hands in between, the pair
        // returned does not match the new process. A pid without ticks falls through to the search
        // by id.
        if (std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(pid)) {
            if (auto refused = refusalWithin(pid, bundlePath, catalogue, ownLine())) return {std::nullopt, refused};
            return {Process{pid, *ticks}, std::nullopt};
        }
    }
    // With no running pid and no id to search for, the answer holds neither a process nor a
    // refusal.
    if (!bundleID) return {};
    std::optional<Process> first;
    bool firstIsMain = false;
    for (const Process& process : of(bundlePath, catalogue)) {
        std::optional<std::string> exe = ProcFs::executable(ProcFs::defaultRoot, process.pid);
        std::optional<AppRoots::App> app = catalogue.appFor(exe.value_or(""), process.pid);
        if (!app || app->id != bundleID) continue;
        const bool isMain = exe && AppRoots::isMainProgram(*app, *exe);
        // The lowest pid is kept until a main program turns up, and the first main program then
        // stays: with helper 40 and main programs 52 and 60 the result is 52.
        if (!first || (isMain && !firstIsMain)) {
            first = process;
            firstIsMain = isMain;
        }
    }
    return {first, std::nullopt};
}

std::vector<Process> of(const std::string& bundlePath, const AppRoots::Catalogue& catalogue) {
    if (rootRefusal(bundlePath)) return {};
    const std::set<std::int32_t> line = ownLine();
    std::vector<std::int32_t> pids = ProcFs::pids(ProcFs::defaultRoot);
    // Ascending order is what lets find settle on the lowest matching pid.
    std::sort(pids.begin(), pids.end());
    std::vector<Process> found;
    for (std::int32_t pid : pids) {
        if (pid <= 1 || line.count(pid)) continue;
        // The root first: it rules out almost every process with one link read.
        std::optional<std::string> root = rootOfProcess(pid, catalogue);
        if (!root || *root != bundlePath || !thisUsers(pid)) continue;
        // A process whose start ticks cannot be read any more is left out.
        if (std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(pid)) found.push_back({pid, *ticks});
    }
    return found;
}

int killAll(const std::string& bundlePath, const AppRoots::Catalogue& catalogue) {
    int killed = 0;
    for (const Process& process : of(bundlePath, catalogue)) {
        // Counts only the processes for which forceTerminate reports success.
        if (RunningApp::forceTerminate(process.pid, process.startTicks)) ++killed;
    }
    return killed;
}

int killEach(const std::vector<std::int32_t>& pids, const std::string& bundlePath) {
    if (rootRefusal(bundlePath)) return 0;
    const std::set<std::int32_t> line = ownLine();
    int killed = 0;
    for (std::int32_t pid : pids) {
        // The caller's list is filtered here by number, own line and user, and a pid that fails is
        // passed over without ending the loop.
        if (pid <= 1 || line.count(pid) || !thisUsers(pid)) continue;
        std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(pid);
        if (ticks && RunningApp::forceTerminate(pid, *ticks)) ++killed;
    }
    return killed;
}

}  // namespace AppProcesses
