/*
 * Turns sampled app groups into the rows a paired device lists, and picks the process that a quit
 * request should go to. Both paths rest on a Registry, which ties one user's processes to their
 * app's root and keeps an identity record for those that stand for their app. The list path uses
 * it to choose a pid for each app and to find why the app is busy, then builds and sorts the rows.
 * The quit path looks the pid up again in the registry it is given, so a pid from an older list is
 * not taken at face value. Both apply the same protection test.
 */
#include "TermCore/Services/RunningApps.hpp"

#include "Platform/ProcFs.hpp"
#include "TermCore/Status/WireFigures.hpp"
#include "Platform/ProcessApps.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace Term::RunningApps {

namespace {

// Searching backwards from position 0 can only match at the start, so the rest of the text is not
// scanned. An empty prefix matches everything.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }



// Sets only the three texts; the other fields keep the defaults of RemoteResult.
RemoteResult refusal(std::string message, std::string ru, std::string he) {
    RemoteResult r;
    r.message = std::move(message);
    r.messageRu = std::move(ru);
    r.messageHe = std::move(he);
    return r;
}

RemoteResult notAnApp(const std::string& name) {
    return refusal(name + " is not an app Tavrin Kelvane may quit", "Tavrin Kelvane не закрывает " + name,
                   "Tavrin Kelvane לא סוגר את " + name);
}

RemoteResult notRunning(const std::string& name) {
    return refusal(name + " is not running any more", name + " уже не запущена", name + " כבר לא פועל");
}

// The record names the bundle: by its install root, else by the same desktop file id.
bool names(const Identity& record, const std::string& bundlePath, const std::optional<std::string>& bundleID) {
    if (record.bundle == bundlePath) return true;
    // Both ids must be present. Two missing ids do not match, otherwise any record without an id
    // would fit any app without one.
    return bundleID && record.id && *bundleID == *record.id;
}

}  // namespace

bool isProtected(const std::string& bundlePath, const std::optional<std::string>& bundleID,
                 const std::optional<std::string>& ownRoot) {
    if (bundleID && (*bundleID == "com.apple.finder" || *bundleID == SelfUpdate::bundleID)) return true;
    // The first folder counts anywhere in the path, so "/Volumes/X/System/Library/A.app" is
    // protected too; the other two count only at the start.
    if (bundlePath.find("/System/Library/") != std::string::npos || startsWith(bundlePath, "/Library/Apple/") ||
        startsWith(bundlePath, "/Library/Developer/PrivateFrameworks/"))
        return true;
    // Only the last path component is compared, so these apps are protected in whatever folder
    // they lie.
    const std::string last = std::filesystem::path(bundlePath).filename().string();
    if (last == "Tavrin Kelvane.app" || last == Rename::oldAppFile || last == Rename::newAppFile) return true;
    return ownRoot && bundlePath == *ownRoot;
}

// The added slash keeps sibling folders apart: "/opt/foo" does not claim "/opt/foobar/run". The
// arguments are tested as well, which catches a process whose program lies elsewhere but whose
// command line begins inside the bundle.
bool isInsideBundle(const ProcessReading& reading, const std::string& bundlePath) {
    const std::string inside = bundlePath + "/";
    return startsWith(reading.path, inside) || startsWith(reading.arguments, inside);
}

// Fills the owner maps with every process of `uid` that belongs to an app, but records an identity
// only for the topmost ones. If 100 is started by pid 1 and 101 by 100, both of the same app and
// user, both have an owner and only 100 is registered.
Registry::Registry(const ProcessMap& processes, const std::shared_ptr<const AppRoots::Catalogue>& catalogue,
                   std::uint32_t uid) {
    AppRoots::ProcessApps apps;
    apps.use(catalogue);
    auto rootOf = [&](const ProcessReading& reading) -> std::optional<std::string> {
        // Tested before the catalogue, so processes of simulated devices count towards the one
        // simulator app.
        if (reading.path.find("/CoreSimulator/") != std::string::npos) return std::string(Classifier::simulatorApp);
        const AppRoots::App* app = Sampler::owningApp(reading, processes, apps);
        return app ? std::optional<std::string>(app->root) : std::nullopt;
    };
    std::map<std::string, bool> regularById;
    if (catalogue)
        for (const AppRoots::Catalogue::Entry& entry : catalogue->entries()) regularById[entry.id] = !entry.noDisplay;
    for (const auto& [pid, reading] : processes) {
        if (reading.uid != uid) continue;
        std::optional<std::string> root = rootOf(reading);
        if (!root) continue;
        // Ownership is stored before the parent check below, because the busy check needs the
        // child processes as well.
        owners_[pid] = *root;
        ownerPids_[*root].push_back(pid);
        // A process whose parent is of another application (or of none) stands for its app.
        auto parent = processes.find(reading.ppid);
        if (parent != processes.end() && parent->second.uid == uid && rootOf(parent->second) == root) continue;
        Identity identity{*root, std::nullopt, true};
        // The id found by program path is taken only if it leads to the same root, since the owner
        // may have been found in another way. Otherwise the first catalogue entry with that root
        // supplies the id.
        if (catalogue && !reading.path.empty())
            if (std::optional<AppRoots::App> app = catalogue->appFor(reading.path, pid); app && app->root == *root) identity.id = app->id;
        if (!identity.id && catalogue)
            for (const AppRoots::Catalogue::Entry& entry : catalogue->entries())
                if (entry.root == *root) {
                    identity.id = entry.id;
                    break;
                }
        if (identity.id) {
            auto known = regularById.find(*identity.id);
            // An app counts as regular unless the catalogue marks its id noDisplay; one with no
            // id, or with an id not in the catalogue, stays regular.
            identity.regular = known == regularById.end() || known->second;
        }
        registered_[pid] = std::move(identity);
    }
    // Ascending pids make the later choices repeatable: the first match is the lowest pid.
    for (auto& [root, pids] : ownerPids_) std::sort(pids.begin(), pids.end());
    if (catalogue) {
        // With the error code a failed read does not throw; it leaves ownRoot_ empty, and
        // isProtected then skips its comparison with the own root.
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            if (std::optional<AppRoots::App> app = catalogue->appFor(self.string(), static_cast<std::int32_t>(::getpid())))
                ownRoot_ = app->root;
    }
}

// Takes ready-made maps and derives the pids of each root from them. The map runs in pid order, so
// the lists come out sorted as in the other constructor. The body must read owners_, as the
// parameter has been moved from by then.
Registry::Registry(std::map<std::int32_t, std::string> owners, std::map<std::int32_t, Identity> registered,
                   std::optional<std::string> ownRoot)
    : owners_(std::move(owners)), registered_(std::move(registered)), ownRoot_(std::move(ownRoot)) {
    for (const auto& [pid, root] : owners_) ownerPids_[root].push_back(pid);
}

std::optional<std::string> Registry::ownerOf(std::int32_t pid) const {
    auto found = owners_.find(pid);
    return found == owners_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<Identity> Registry::identity(std::int32_t pid) const {
    auto found = registered_.find(pid);
    return found == registered_.end() ? std::nullopt : std::optional<Identity>(found->second);
}

// Searches registered processes only, so children of the same app are not returned. A record
// without an id does not match.
std::vector<std::int32_t> Registry::pidsForBundleID(const std::string& id) const {
    std::vector<std::int32_t> pids;
    for (const auto& [pid, identity] : registered_)
        if (identity.id == id) pids.push_back(pid);
    return pids;
}

ForegroundCommand terminalForeground(const std::string& procRoot) {
    // The root is captured by value, so the returned function stays usable after the argument is
    // gone.
    return [procRoot](std::int32_t pid) -> std::optional<std::string> {
        const std::optional<ProcFs::Stat> stat = ProcFs::stat(procRoot, pid, false);
        // A process without a terminal has no positive tpgid. Equality means its group is the one
        // in the foreground: a shell in group 500 that started a job in group 620 sees tpgid 620
        // and yields nothing, while the job yields its name.
        if (!stat || stat->tpgid <= 0 || stat->tpgid != stat->pgrp) return std::nullopt;
        return stat->comm;
    };
}

std::optional<std::string> busyReason(std::vector<std::int32_t> pids, const std::set<std::int32_t>& queueHolders,
                                      const ForegroundCommand& foreground) {
    std::sort(pids.begin(), pids.end());
    // The queue is checked for all pids before any terminal, so "queue" wins even if a lower pid
    // runs a foreground command.
    for (std::int32_t pid : pids)
        if (queueHolders.contains(pid)) return std::string("queue");
    for (std::int32_t pid : pids) {
        const std::optional<std::string> command = foreground ? foreground(pid) : std::nullopt;
        // A shell in the foreground is just waiting at its prompt or running a script under its
        // own name, and does not make the app busy. Without a foreground function this reason is
        // not given.
        if (command && !shellNames.contains(*command)) return std::string("terminal");
    }
    return std::nullopt;
}

std::vector<RemoteRunningApp> rows(const std::vector<AppGroup>& apps, const std::map<std::string, Registered>& registered,
                                   const std::map<std::string, std::string>& busy,
                                   const std::optional<std::vector<RemoteSimulator>>& simulators,
                                   const std::optional<std::string>& ownRoot) {
    const std::vector<RemoteSimulator> devices = simulators.value_or(std::vector<RemoteSimulator>{});
    const std::string simulatorApp = Classifier::simulatorApp;
    std::vector<RemoteRunningApp> out;
    for (const AppGroup& group : apps) {
        const bool isSimulator = group.bundlePath == simulatorApp;
        if (isProtected(group.bundlePath, group.bundleID, ownRoot)) continue;
        auto app = registered.find(group.bundlePath);
        const Registered* reg = app == registered.end() ? nullptr : &app->second;
        RemoteRunningApp row;
        if (!isSimulator) {
            // Without a registered process there is no pid to offer for quitting, so the app gets
            // no row.
            if (!reg) continue;
            row.pid = reg->pid;
            row.background = !reg->regular;
            row.ai = group.category == ProcessCategory::aiAgent;
            row.quittable = !row.ai;
        } else {
            // With devices known, a single row holding them is added after the loop; a row here
            // would list the simulator twice.
            if (!devices.empty()) continue;
            // The simulator is listed even when no process of it is registered; the group's main
            // pid stands in and the row counts as background.
            row.pid = reg ? reg->pid : group.mainPid;
            row.background = reg ? !reg->regular : true;
            row.ai = group.category == ProcessCategory::aiAgent;
            row.simulator = true;
        }
        row.name = group.name;
        row.bundleID = group.bundleID;
        row.bundlePath = group.bundlePath;
        row.cpu = group.cpuPercent;
        // The shift gives whole mebibytes, rounded down: 1,572,864 bytes become 1.
        row.memoryMB = static_cast<std::int64_t>(group.memoryBytes >> 20);
        if (auto reason = busy.find(group.bundlePath); reason != busy.end()) row.busy = reason->second;
        row.realMB = WireFigures::mebibytes(group.realBytes);
        row.privateMB = WireFigures::mebibytes(group.privateBytes);
        row.diskKBps = WireFigures::kibibytesPerSecond(group.diskPerSec);
        out.push_back(std::move(row));
    }
    // This row depends on the devices alone. With neither a group nor a registered process it
    // still appears, with pid 0 and cpu 0.
    if (!devices.empty()) {
        auto group = std::find_if(apps.begin(), apps.end(), [&](const AppGroup& g) { return g.bundlePath == simulatorApp; });
        const AppGroup* g = group == apps.end() ? nullptr : &*group;
        auto app = registered.find(simulatorApp);
        const Registered* reg = app == registered.end() ? nullptr : &app->second;
        RemoteRunningApp row;
        row.name = "Simulator";
        row.bundleID = g && g->bundleID ? *g->bundleID : std::string("com.apple.iphonesimulator");
        row.bundlePath = simulatorApp;
        row.pid = reg ? reg->pid : g ? g->mainPid : 0;
        row.cpu = g ? g->cpuPercent : 0;
        std::int64_t devicesMB = 0;
        for (const RemoteSimulator& device : devices) devicesMB += device.memoryMB;
        // The larger figure is used, not the sum, so memory counted in both is not doubled. A
        // group of 900 MB with devices of 700 and 500 MB shows 1200.
        row.memoryMB = std::max(g ? static_cast<std::int64_t>(g->memoryBytes >> 20) : 0, devicesMB);
        row.background = !(reg && reg->regular);
        row.simulator = true;
        row.simulators = devices;
        out.push_back(std::move(row));
    }
    // Largest memory first, then by name; rows equal in both keep the order in which they were
    // added.
    std::stable_sort(out.begin(), out.end(), [](const RemoteRunningApp& a, const RemoteRunningApp& b) {
        if (a.memoryMB != b.memoryMB) return a.memoryMB > b.memoryMB;
        return a.name < b.name;
    });
    return out;
}

std::vector<RemoteRunningApp> list(const std::vector<AppGroup>& apps, const Registry& registry,
                                   const std::vector<QueueTicket>& tickets, const ForegroundCommand& foreground,
                                   const std::optional<std::vector<RemoteSimulator>>& simulators) {
    std::set<std::int32_t> holders;
    // Only a running ticket without a runner marks its holder's app as busy; the others are passed
    // over.
    for (const QueueTicket& t : tickets)
        if (t.state == QueueTicket::State::running && !t.runner) holders.insert(t.holder);
    std::map<std::string, Registered> registered;
    std::map<std::string, std::string> busy;
    for (const AppGroup& group : apps) {
        if (isProtected(group.bundlePath, group.bundleID, registry.ownRoot())) continue;
        auto owned = registry.ownerPids().find(group.bundlePath);
        const std::vector<std::int32_t> pids = owned == registry.ownerPids().end() ? std::vector<std::int32_t>{} : owned->second;
        // The lowest regular pid wins, else the lowest matching one: with 210 not regular and 340
        // regular the row gets 340.
        std::optional<Registered> first, firstRegular;
        for (std::int32_t pid : pids) {
            const std::optional<Identity> record = registry.identity(pid);
            if (!record || !names(*record, group.bundlePath, group.bundleID)) continue;
            if (!first) first = Registered{pid, record->regular};
            if (record->regular && !firstRegular) firstRegular = Registered{pid, true};
        }
        if (firstRegular || first) registered[group.bundlePath] = firstRegular ? *firstRegular : *first;
        // All processes the app owns are passed, not just registered ones, so a job held by a
        // child process marks the app as busy.
        if (std::optional<std::string> reason = busyReason(pids, holders, foreground)) busy[group.bundlePath] = *reason;
    }
    return rows(apps, registered, busy, simulators, registry.ownRoot());
}

// The result holds either a refusal or a pid, or neither when the simulators are to be shut down
// instead.
QuitTarget quitTarget(const RemoteQuit& request, const std::vector<AppGroup>& apps, const ProcessMap& processes,
                      const Registry& registry) {
    const std::string& bundle = request.bundlePath;
    auto group = std::find_if(apps.begin(), apps.end(), [&](const AppGroup& g) { return g.bundlePath == bundle; });
    // The group must be in the current sample and be a user app, so AI agents are refused here, in
    // line with the rows that are not quittable.
    if (group == apps.end() || group->category != ProcessCategory::userApp ||
        isProtected(group->bundlePath, group->bundleID, registry.ownRoot()))
        return {notAnApp(request.name), std::nullopt};
    if (QuitPlan::forBundle(bundle).kind == QuitPlan::shutDownSimulators) return {};
    const std::optional<std::string>& bundleID = group->bundleID;
    // Still that app's process, unless the record says it is a protected one.
    auto acceptable = [&](const Identity& record) {
        // A record may match by id alone and lie in another bundle, so protection is tested on the
        // record's own bundle; the requested one is used only when the record has none.
        return names(record, bundle, bundleID) && !isProtected(record.bundle.value_or(bundle), record.id, registry.ownRoot());
    };
    // The requested pid is kept only while its record still fits the app, since the system may
    // have given the number to another process by now.
    if (request.pid > 0)
        if (std::optional<Identity> record = registry.identity(request.pid); record && acceptable(*record))
            return {std::nullopt, request.pid};

    std::vector<std::int32_t> pids;
    if (auto owned = registry.ownerPids().find(bundle); owned != registry.ownerPids().end()) pids = owned->second;
    if (bundleID) {
        // Two listed apps can share an id. Processes whose record names another listed app's
        // bundle are left out of this search, so quitting one copy does not pick up the other
        // through the id.
        std::set<std::string> others;
        for (const AppGroup& g : apps)
            if (g.bundlePath != bundle) others.insert(g.bundlePath);
        for (std::int32_t pid : registry.pidsForBundleID(*bundleID)) {
            const std::optional<Identity> record = registry.identity(pid);
            if (record && record->bundle && others.contains(*record->bundle)) continue;
            pids.push_back(pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    // unique removes only neighbouring duplicates, so the sort has to come first. A registered
    // process is often found both by root and by id.
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());

    struct Candidate {
        std::int32_t pid;
        Identity record;
    };
    std::vector<Candidate> candidates;
    for (std::int32_t pid : pids) {
        if (pid < 1) continue;
        std::optional<Identity> record = registry.identity(pid);
        if (record && acceptable(*record)) candidates.push_back({pid, *record});
    }
    std::vector<Candidate> pool;
    for (const Candidate& c : candidates)
        if (c.record.bundle == bundle) pool.push_back(c);
    // Records lying in exactly this bundle are preferred; those matched by id serve only when
    // there are none.
    if (pool.empty()) pool = candidates;
    if (!pool.empty()) {
        // The pool is in pid order, so this takes the lowest regular pid, or the lowest pid of all
        // if none is regular.
        auto regular = std::find_if(pool.begin(), pool.end(), [](const Candidate& c) { return c.record.regular; });
        return {std::nullopt, (regular != pool.end() ? *regular : pool.front()).pid};
    }
    // A process the registry does not know, but whose program lies inside the app.
    if (request.pid > 0 && !registry.identity(request.pid))
        if (auto reading = processes.find(request.pid); reading != processes.end() && isInsideBundle(reading->second, bundle))
            return {std::nullopt, request.pid};
    // Reached when the app is still in the sample but no process of it could be singled out.
    return {notRunning(request.name), std::nullopt};
}

}  // namespace Term::RunningApps
