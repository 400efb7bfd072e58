#include "VantorCore/Snapshot/Sampler.hpp"

#include "VantorCore/Advisor/Advisor.hpp"
#include "VantorCore/Advisor/JobSlots.hpp"
#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Readings/Health.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Readings/Sensors.hpp"
#include "VantorCore/Readings/ZombieReport.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

constexpr double privateLifetime = 30;
constexpr size_t shownProcessesByCpu = 15, shownProcessesByMemory = 15, shownProcessesByDisk = 10;
constexpr size_t alwaysReadCount = 10, aiTasksShown = 40;

// Rounded to one decimal, halves away from zero.
double oneDecimal(double value) { return std::isfinite(value) ? std::round(value * 10) / 10 : 0; }

// The pid before the first ':' of a process key; nothing when it is not a decimal Int32.
std::optional<std::int32_t> pidOfKey(const std::string& key) {
    size_t start = key.find_first_not_of(':');
    if (start == std::string::npos) return std::nullopt;
    std::string_view piece(key);
    piece = piece.substr(start, key.find(':', start) - start);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    std::int32_t pid = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), pid);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return pid;
}

// What a rate needs of a process's previous reading: which process it was (its pid and
// start) and its CPU and disk counters then.
struct RateBase {
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;
    std::optional<std::uint64_t> cpuNanos;
    std::optional<std::uint64_t> diskReadBytes;
    std::optional<std::uint64_t> diskWriteBytes;
};

RateBase rateBaseOf(const ProcessReading& r) { return {r.pid, r.startTime, r.cpuNanos, r.diskReadBytes, r.diskWriteBytes}; }

// The rate bases of a table, in pid order.
std::vector<RateBase> rateBasesOf(const ProcessMap& table) {
    std::vector<RateBase> bases;
    bases.reserve(table.size());
    for (const auto& [pid, r] : table) bases.push_back(rateBaseOf(r));
    std::sort(bases.begin(), bases.end(), [](const RateBase& a, const RateBase& b) { return a.pid < b.pid; });
    return bases;
}

// The rate base of a pid; null when the previous table had none.
const RateBase* findRateBase(const std::vector<RateBase>& bases, std::int32_t pid) {
    auto it = std::lower_bound(bases.begin(), bases.end(), pid, [](const RateBase& b, std::int32_t p) { return b.pid < p; });
    return it != bases.end() && it->pid == pid ? &*it : nullptr;
}

// The sample of one process against the rate base of its previous reading, or none.
ProcessSample sampleAgainst(const ProcessReading& r, const RateBase* before, double interval, const Classification& c) {
    ProcessSample s;
    s.pid = r.pid;
    s.ppid = r.ppid;
    s.name = r.name;
    s.path = r.path;
    s.arguments = r.arguments;
    s.readyThreads = r.readyThreads;
    s.memoryBytes = r.footprintBytes.value_or(0);
    s.category = c.category;
    s.realBytes = r.residentBytes;
    s.agentPid = c.agentPid;
    s.orphaned = c.orphaned;
    // Rates only against the same process (a reused pid starts afresh).
    const RateBase* old = interval > 0 && before && before->startTime == r.startTime ? before : nullptr;
    if (old && r.cpuNanos && old->cpuNanos && *r.cpuNanos >= *old->cpuNanos) {
        s.cpuPercent = oneDecimal(static_cast<double>(*r.cpuNanos - *old->cpuNanos) / (interval * 1e9) * 100);
    }
    if (old && r.diskReadBytes && r.diskWriteBytes && old->diskReadBytes && old->diskWriteBytes) {
        auto rate = [&](std::uint64_t now, std::uint64_t then) {
            return now < then ? 0.0 : static_cast<double>(now - then) / interval;
        };
        s.diskReadPerSec = rate(*r.diskReadBytes, *old->diskReadBytes);
        s.diskWritePerSec = rate(*r.diskWriteBytes, *old->diskWriteBytes);
    }
    return s;
}

// Puts `items` in the order `from` gives (the item at from[i] goes to place i), moving
// each item along its cycle of the permutation instead of into a second vector.
template <typename T>
void permute(std::vector<T>& items, std::vector<size_t> from) {
    for (size_t start = 0; start < items.size(); ++start) {
        if (from[start] == start) continue;
        T held = std::move(items[start]);
        size_t at = start;
        while (from[at] != start) {
            const size_t next = from[at];
            items[at] = std::move(items[next]);
            from[at] = at;
            at = next;
        }
        items[at] = std::move(held);
        from[at] = at;
    }
}

}  // namespace

Sampler::Sampler(VantorConfig config_, double privateBudget_, std::size_t heldFiles)
    : config(std::move(config_)), privateBudget(privateBudget_), heldFiles_(heldFiles) {}

const AppRoots::App* Sampler::owningApp(const ProcessReading& reading, const ProcessMap& readings,
                                        AppRoots::ProcessApps& apps) {
    // The process's own application, else the nearest ancestor's (a helper started by an
    // application belongs to it), as far as the table reaches.
    const ProcessReading* current = &reading;
    for (int hops = 0; current && hops < 64; ++hops) {
        if (!current->path.empty()) {
            if (const auto& app = apps.appOf(current->path, current->pid, current->startTicks,
                                             current->nestedPidNamespace.value_or(true)))
                return &*app;
        }
        if (current->ppid <= 1 || current->ppid == current->pid) break;
        auto parent = readings.find(current->ppid);
        current = parent == readings.end() ? nullptr : &parent->second;
    }
    return nullptr;
}

ProcessSample Sampler::processSample(const ProcessReading& r, const ProcessReading* before, double interval,
                                     const Classification& c) {
    if (!before) return sampleAgainst(r, nullptr, interval, c);
    const RateBase base = rateBaseOf(*before);
    return sampleAgainst(r, &base, interval, c);
}

std::map<std::int32_t, std::optional<std::uint64_t>> Sampler::privateMemory(const std::vector<ProcessSample>& list,
                                                                             const ProcessMap& readings,
                                                                             const std::set<std::int32_t>& always,
                                                                             const std::set<std::int32_t>& hung,
                                                                             double now) {
    // Each candidate points at its reading in the new cache once it has one; those of
    // the old cache move over, not copied, and only the processes read for the first
    // time make a key.
    struct Candidate {
        const ProcessSample* sample;
        const ProcessReading* reading;  // null when the table has none
        bool always;
        PrivateReading* entry;          // null while the cache has none
    };
    std::vector<Candidate> candidates;
    for (const ProcessSample& s : list) {
        if (!s.realBytes || hung.count(s.pid)) continue;
        const bool alwaysRead = always.count(s.pid) > 0;
        bool wanted = alwaysRead ||
                      (privateBudget > 0 && (s.category == ProcessCategory::aiAgent || s.category == ProcessCategory::userApp));
        if (!wanted) continue;
        auto reading = readings.find(s.pid);
        const ProcessReading* r = reading == readings.end() ? nullptr : &reading->second;
        candidates.push_back({&s, r, alwaysRead, nullptr});
    }
    std::unordered_map<std::string, PrivateReading> cache;
    cache.reserve(candidates.size());
    std::string key;
    auto keyOf = [&](const Candidate& c) -> const std::string& {
        writeProcessKey(key, c.sample->pid, c.reading ? c.reading->startTime : 0);
        return key;
    };
    for (Candidate& c : candidates) {
        if (auto node = privateCache_.extract(keyOf(c))) c.entry = &cache.insert(std::move(node)).position->second;
    }
    auto read = [&](Candidate& c) {
        // What the table's pass read of the process's status moments ago, when it read
        // that; else the status file, where the pass holds it open when it does.
        std::optional<std::uint64_t> bytes;
        if (c.reading && c.reading->privateBytes) {
            bytes = c.reading->privateBytes;
        } else {
            const std::shared_ptr<ProcFs::ProcessFiles> files = heldFiles_.filesOf(c.sample->pid);
            bytes = ProcessTable::privateBytes(c.sample->pid, ProcFs::defaultRoot, files ? &files->status : nullptr);
        }
        PrivateReading fresh{bytes, now, std::nullopt, std::nullopt};
        if (c.reading) {
            fresh.cpuNanos = c.reading->cpuNanos;
            fresh.residentBytes = c.reading->residentBytes;
        }
        if (!c.entry) c.entry = &cache[keyOf(c)];
        *c.entry = fresh;
    };
    struct Refresh {
        Candidate* candidate;
        bool cached;
    };
    std::vector<Refresh> refresh;
    for (Candidate& c : candidates) {
        const PrivateReading* cached = c.entry;
        const bool fresh = cached && !(now - cached->at > privateLifetime);
        if (c.always) {
            const bool untouched = fresh && c.reading && c.reading->cpuNanos && cached->cpuNanos == c.reading->cpuNanos &&
                                   cached->residentBytes == c.reading->residentBytes;
            if (!untouched) read(c);
        } else if (!fresh) {
            refresh.push_back({&c, cached != nullptr});
        }
    }
    // Never-read processes first, then the larger resident sets.
    std::stable_sort(refresh.begin(), refresh.end(), [](const Refresh& a, const Refresh& b) {
        if (a.cached != b.cached) return !a.cached;
        return a.candidate->sample->realBytes.value_or(0) > b.candidate->sample->realBytes.value_or(0);
    });
    auto started = std::chrono::steady_clock::now();
    for (const Refresh& r : refresh) {
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!(spent < privateBudget)) break;
        read(*r.candidate);
    }
    std::map<std::int32_t, std::optional<std::uint64_t>> result;
    for (const Candidate& c : candidates) {
        if (c.entry) result[c.sample->pid] = c.entry->bytes;
    }
    // The cache keeps the candidates' entries only.
    privateCache_ = std::move(cache);
    return result;
}

std::vector<AppGroup> Sampler::appGroups(const std::vector<ProcessSample>& list, const ProcessMap& readings,
                                         const std::set<std::int32_t>& privatePids, AppRoots::ProcessApps& appsOf) {
    std::map<std::string, AppGroup> groups;
    std::map<std::string, bool> privateComplete;
    std::map<std::string, AppRoots::App> apps;
    for (const ProcessSample& p : list) {
        if (p.category != ProcessCategory::aiAgent && p.category != ProcessCategory::userApp) continue;
        auto reading = readings.find(p.pid);
        if (reading == readings.end()) continue;
        const AppRoots::App* app = owningApp(reading->second, readings, appsOf);
        if (!app) continue;
        auto [it, fresh] = groups.try_emplace(app->root);
        AppGroup& g = it->second;
        if (fresh) {
            g = AppGroup(p.appName.value_or(app->name), app->root, std::nullopt, 0, 0, 0, 0, p.category, std::nullopt,
                         std::nullopt, std::nullopt);
            apps.emplace(app->root, *app);
        }
        g.processCount += 1;
        g.cpuPercent += p.cpuPercent;
        g.memoryBytes += p.memoryBytes;
        if (p.realBytes) {
            g.realBytes = g.realBytes.value_or(0) + *p.realBytes;
            auto flag = privateComplete.find(app->root);
            bool complete = flag == privateComplete.end() || flag->second;
            privateComplete[app->root] = complete && privatePids.count(p.pid) > 0;
            if (p.privateBytes) g.privateBytes = g.privateBytes.value_or(0) + *p.privateBytes;
        }
        if (p.diskReadPerSec || p.diskWritePerSec) {
            g.diskPerSec = g.diskPerSec.value_or(0) + p.diskReadPerSec.value_or(0) + p.diskWritePerSec.value_or(0);
        }
        // Linux: the main process is the lowest pid running the application's main
        // program (the desktop entry's program, or the one named after the install root).
        if (AppRoots::isMainProgram(*app, p.path) && (g.mainPid == 0 || g.mainPid > p.pid)) g.mainPid = p.pid;
        if (p.category == ProcessCategory::aiAgent) g.category = ProcessCategory::aiAgent;
    }
    std::vector<AppGroup> out;
    for (auto& [root, g] : groups) {
        g.cpuPercent = oneDecimal(g.cpuPercent);
        g.bundleID = apps.at(root).id;  // Linux: the desktop file id stands in for the bundle identifier
        if (g.name == "claude") g.name = "Claude Code";
        auto flag = privateComplete.find(root);
        if (flag == privateComplete.end() || !flag->second) g.privateBytes.reset();
        out.push_back(std::move(g));
    }
    auto weight = [](const AppGroup& g) { return static_cast<double>(g.memoryBytes) + 50'000'000.0 * g.cpuPercent; };
    std::stable_sort(out.begin(), out.end(), [&](const AppGroup& a, const AppGroup& b) { return weight(a) > weight(b); });
    return out;
}

std::vector<ProcessSample> Sampler::shownProcesses(const std::vector<ProcessSample>& ordered) {
    std::vector<const ProcessSample*> byCpu, byMemory, byDisk;
    for (const ProcessSample& s : ordered) {
        byCpu.push_back(&s);
        byMemory.push_back(&s);
        if (s.diskIO() > 0) byDisk.push_back(&s);
    }
    auto top = [](std::vector<const ProcessSample*>& list, size_t count, auto figure, std::set<std::int32_t>& into) {
        std::stable_sort(list.begin(), list.end(),
                         [&](const ProcessSample* a, const ProcessSample* b) { return figure(*a) > figure(*b); });
        for (size_t i = 0; i < list.size() && i < count; ++i) into.insert(list[i]->pid);
    };
    std::set<std::int32_t> shown;
    top(byCpu, shownProcessesByCpu, [](const ProcessSample& s) { return s.cpuPercent; }, shown);
    top(byMemory, shownProcessesByMemory, [](const ProcessSample& s) { return s.memoryBytes; }, shown);
    top(byDisk, shownProcessesByDisk, [](const ProcessSample& s) { return s.diskIO(); }, shown);
    std::vector<ProcessSample> out;
    for (const ProcessSample& s : ordered) {
        if (shown.count(s.pid)) out.push_back(s);
    }
    return out;
}

std::vector<AppGroup> Sampler::shownApps(const std::vector<AppGroup>& groups) {
    std::set<std::string> selected;
    for (size_t i = 0; i < groups.size() && i < 20; ++i) selected.insert(groups[i].bundlePath);
    using Figure = std::optional<double> (*)(const AppGroup&);
    const Figure figures[] = {
        [](const AppGroup& g) -> std::optional<double> { return g.cpuPercent; },
        [](const AppGroup& g) -> std::optional<double> { return static_cast<double>(g.memoryBytes); },
        [](const AppGroup& g) -> std::optional<double> {
            return g.realBytes ? std::optional<double>(static_cast<double>(*g.realBytes)) : std::nullopt;
        },
        [](const AppGroup& g) -> std::optional<double> {
            return g.privateBytes ? std::optional<double>(static_cast<double>(*g.privateBytes)) : std::nullopt;
        },
        [](const AppGroup& g) -> std::optional<double> { return g.diskPerSec; },
    };
    for (Figure figure : figures) {
        std::vector<const AppGroup*> ranked;
        for (const AppGroup& g : groups) {
            if (auto v = figure(g); v && *v > 0) ranked.push_back(&g);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](const AppGroup* a, const AppGroup* b) { return *figure(*a) > *figure(*b); });
        // each figure's own leaders, whether or not an earlier figure or the first 20 chose them
        for (size_t i = 0; i < ranked.size() && i < 8; ++i) selected.insert(ranked[i]->bundlePath);
    }
    std::vector<AppGroup> out;
    for (const AppGroup& g : groups) {
        if (out.size() == 60) break;
        if (selected.count(g.bundlePath)) out.push_back(g);
    }
    return out;
}

VantorSnapshot Sampler::sample() {
    const double start = Clock::monotonicSeconds();
    SystemReading system = SystemReading::now();
    // Of the previous sample the rates need only the bases of its table: the table and
    // the samples go before the new ones come.
    const std::vector<RateBase> before = rateBasesOf(lastReadings_);
    lastReadings_ = ProcessMap();
    lastSamples_ = std::vector<ProcessSample>();
    ProcessTable::Source source;
    source.heldFiles = &heldFiles_;
    source.bootTime = system.bootTime;
    ProcessMap read = ProcessTable::read(2.0, source);
    SystemMetrics metrics = SystemMetrics::between(lastSystem_ ? *lastSystem_ : system, system);
    const double interval = lastSystem_ ? start - lastTime_ : 0;

    VantorStore::Lineage oldLineage = VantorStore::loadLineage();
    VantorStore::Lineage newLineage;
    // The classifier keeps the table; the sample reads it there rather than from a copy.
    Classifier classifier(config, std::move(read), static_cast<std::int32_t>(::getpid()), GuestJobs::pids());
    const ProcessMap& table = classifier.readings;
    // Processes that are gone take their application with them.
    apps_.use(AppRoots::shared().current());
    apps_.forgetGone([&](std::int32_t pid, std::uint64_t startTicks) {
        auto reading = table.find(pid);
        return reading != table.end() && reading->second.startTicks == startTicks;
    });
    classifier.catalogue = apps_.catalogue();
    classifier.processApps = &apps_;

    // The samples are made in the vector that keeps them, and put in order there.
    std::vector<ProcessSample>& list = lastSamples_;
    // The long-CPU watch looks only at busy processes and those it follows already.
    std::vector<std::pair<std::string, ProcessSample>> longCPUInput;
    list.reserve(table.size());
    std::string key;
    for (const auto& [pid, r] : table) {
        writeProcessKey(key, r.pid, r.startTime);
        std::optional<std::int32_t> remembered;
        if (auto it = oldLineage.find(key); it != oldLineage.end()) remembered = it->second;
        Classification c = classifier.classify(r, remembered);
        if (c.category == ProcessCategory::aiTask && c.agentPid) newLineage[key] = *c.agentPid;

        ProcessSample s = sampleAgainst(r, findRateBase(before, pid), interval, c);
        if (const AppRoots::App* app = owningApp(r, table, apps_)) s.appName = app->name;
        if (interval > 0 && (s.cpuPercent >= LongCPUWatch::threshold || longCPUWatch_.tracks.count(key))) {
            longCPUInput.emplace_back(key, s);
        }
        list.push_back(std::move(s));
    }
    if (newLineage != oldLineage) VantorStore::saveLineage(newLineage);

    lastSystem_ = system;
    lastTime_ = start;

    std::vector<const ProcessSample*> byMemory;
    for (const ProcessSample& s : list) byMemory.push_back(&s);
    std::stable_sort(byMemory.begin(), byMemory.end(),
                     [](const ProcessSample* a, const ProcessSample* b) { return a->memoryBytes > b->memoryBytes; });
    std::set<std::int32_t> always;

    std::map<std::string, std::string> hungTable = ProcessTable::hung();
    std::set<std::int32_t> hungPids;
    for (const auto& [key, name] : hungTable) {
        if (auto pid = pidOfKey(key)) hungPids.insert(*pid);
    }
    for (size_t i = 0; i < byMemory.size() && i < alwaysReadCount; ++i) {
        if (!hungPids.count(byMemory[i]->pid)) always.insert(byMemory[i]->pid);
    }

    auto privateBytes = privateMemory(list, table, always, hungPids, start);
    std::set<std::int32_t> privatePids;
    for (ProcessSample& s : list) {
        if (auto it = privateBytes.find(s.pid); it != privateBytes.end()) {
            s.privateBytes = it->second;
            privatePids.insert(s.pid);
        }
    }

    // The groups take the list in table order; then the list itself is put in impact order.
    std::vector<AppGroup> groups = appGroups(list, table, privatePids, apps_);
    lastApps_ = groups;
    std::vector<std::pair<double, size_t>> impacts;
    impacts.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        impacts.emplace_back(Advisor::impact(list[i].cpuPercent, list[i].memoryBytes, metrics), i);
    }
    std::stable_sort(impacts.begin(), impacts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> order;
    order.reserve(impacts.size());
    for (const auto& [impact, i] : impacts) order.push_back(i);
    impacts = {};
    permute(list, std::move(order));
    const std::vector<ProcessSample>& ordered = lastSamples_;

    VantorSnapshot snapshot;
    snapshot.processes = shownProcesses(ordered);
    std::vector<ProcessSample> aiTasks;
    for (const ProcessSample& s : ordered) {
        if (s.category == ProcessCategory::aiTask) aiTasks.push_back(s);
    }

    int runningJobs = jobsRunningHere(JobQueue::current(Clock::now()));
    std::vector<std::string> hungNames;
    for (const auto& [key, name] : hungTable) hungNames.push_back(name);
    std::sort(hungNames.begin(), hungNames.end());
    QueueGuardSettings settings = QueueGuardSettings::loadShared();
    Assessment assessment = Advisor::assess(metrics, groups, aiTasks, hungNames, config, settings.slotCeiling, runningJobs);
    if (interval > 0) assessment.admissionSlots = slots_.add(assessment.recommendedParallelJobs, start);

    SensorCounters counters = SensorCounters::now();
    SensorReport sensors = Sensors::read(lastCounters_, counters);
    lastCounters_ = counters;
    std::vector<LongCPUProcess> longCPU;
    if (interval > 0) longCPU = longCPUWatch_.update(longCPUInput, Clock::now());
    ZombieReport zombies = ZombieReport::of(table);
    lastReadings_ = std::move(classifier.readings);
    Health health = Health::assess(metrics, static_cast<int>(assessment.hungProcesses.size()), sensors, zombies, longCPU);

    snapshot.metrics = metrics;
    snapshot.assessment = std::move(assessment);
    snapshot.apps = shownApps(groups);
    if (aiTasks.size() > aiTasksShown) aiTasks.resize(aiTasksShown);
    snapshot.aiTasks = std::move(aiTasks);
    snapshot.sensors = std::move(sensors);
    snapshot.health = std::move(health);
    snapshot.zombies = std::move(zombies);
    snapshot.longCPU = std::move(longCPU);
    return snapshot;
}

VantorSnapshot Sampler::measure(double seconds, const VantorConfig& config, std::size_t heldFiles) {
    Sampler sampler(config, 0, heldFiles);
    sampler.sample();
    double pause = std::isfinite(seconds) ? std::clamp(seconds, 0.1, 86400.0) : 0.1;
    std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    return sampler.sample();
}

namespace Session {

std::optional<std::int32_t> myAgent() {
    static const std::optional<std::int32_t> agent = []() -> std::optional<std::int32_t> {
        // Only the own chain decides, so only the chain is read: a command-line call
        // must not pay for reading every process of the machine.
        const auto self = static_cast<std::int32_t>(::getpid());
        // Pid 1 of another pid namespace than the machine's may be the agent itself.
        const bool pidOneIsInit = ProcFs::pidOneIsMachinesInit(ProcFs::defaultRoot);
        const std::int32_t lowest = pidOneIsInit ? 2 : 1;
        // The agent is the nearest link of the chain that is an agent's command line:
        // the walk ends there, and asks of each link only which program it runs (not its
        // counters, nor when it started).
        const Classifier judge(VantorConfig::load(), {}, self, {}, ::getuid(), pidOneIsInit);
        ProcessTable::ProgramRead walk;
        walk.procRoot = ProcFs::defaultRoot;
        walk.procFileSystem = ProcFs::isProcFileSystem(ProcFs::defaultRoot);
        walk.ownUid = static_cast<std::uint32_t>(::getuid());
        std::set<std::int32_t> walked;
        for (std::int32_t pid = self; pid >= lowest && !walked.contains(pid);) {
            std::optional<ProcessReading> reading = ProcessTable::readProgram(pid, walk);
            if (!reading) break;
            if (judge.isAgentCLI(*reading)) return reading->pid;
            walked.insert(reading->pid);
            pid = reading->ppid;
        }
        return std::nullopt;
    }();
    return agent;
}

}  // namespace Session
