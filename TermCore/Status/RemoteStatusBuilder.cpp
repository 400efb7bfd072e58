#include "TermCore/Status/RemoteStatusBuilder.hpp"

#include "LinkCore/NetGuardPush.hpp"
#include "Platform/UserDefaults.hpp"
#include "TermCore/Status/FiniteNumbers.hpp"
#include "TermCore/Status/WireFigures.hpp"
#include "TermCore/Status/RemoteMonitorBuilder.hpp"
#include "VantorCore/Advisor/JobSlots.hpp"
#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Readings/AppSort.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace RemoteBuilders {

namespace {

constexpr double gibibyte = 1073741824.0;
constexpr std::size_t appsShown = 12, appsPerFigure = 6, tasksShown = 12, trailLines = 8;



}  // namespace

RemoteApp app(const AppGroup& group) {
    RemoteApp a;
    a.name = group.name;
    a.bundleID = group.bundleID;
    a.bundlePath = group.bundlePath;
    a.pid = group.mainPid;
    a.cpu = group.cpuPercent;
    a.memoryMB = static_cast<std::int64_t>(group.memoryBytes >> 20);
    a.quittable = group.category == ProcessCategory::userApp && group.bundleID != std::optional<std::string>(SelfUpdate::bundleID);
    a.ai = group.category == ProcessCategory::aiAgent;
    a.realMB = WireFigures::mebibytes(group.realBytes);
    a.privateMB = WireFigures::mebibytes(group.privateBytes);
    a.diskKBps = WireFigures::kibibytesPerSecond(group.diskPerSec);
    return a;
}

std::optional<std::vector<RemoteDiskTrouble>> diskTrouble(const std::optional<MonitorExtras>& extras) {
    if (!extras || (!extras->drives && !extras->hdds)) return std::nullopt;
    std::vector<RemoteDiskTrouble> troubled;
    for (const DiskVerdict& verdict : DiskVerdict::all(extras)) {
        if (verdict.level != DiskLevel::watch && verdict.level != DiskLevel::fail) continue;
        troubled.push_back({verdict.id, verdict.name, std::string(rawValue(*verdict.level)),
                            verdict.reason ? std::string(rawValue(*verdict.reason)) : std::string()});
    }
    return troubled;
}

RemoteNetTrail netTrail(const NetTrailDay& day, const std::optional<NetTrailHealth>& health,
                        const std::optional<KnownOwners>& known, Date now) {
    RemoteNetTrail t;
    const std::optional<Date> learningEnds = known ? std::optional<Date>(known->learningEnds()) : std::nullopt;
    // Without the known owners the trail has not finished learning, with no end in sight.
    const bool learning = !learningEnds || now < *learningEnds;
    if (!health) {
        t.state = "starting";
    } else {
        const NetTrailHealth::State overall = health->overall(now);
        t.state = overall == NetTrailHealth::State::ok && learning ? "learning" : std::string(rawValue(overall));
    }
    if (learning && learningEnds) t.learningUntil = learningEnds;
    t.sessions = static_cast<std::int64_t>(day.sessions.size());
    for (const NetTrailAlert& alert : day.alerts) t.newOwners.push_back({alert.owner, alert.agent, alert.name, alert.date});
    t.more = static_cast<std::int64_t>(day.alertsOverCap.size());
    std::vector<RemoteNetTrailLine> lines;
    std::map<std::string, std::size_t> byKey;
    for (const auto& [key, session] : day.sessions) {
        for (const auto& [entryKey, entry] : session.entries) {
            const std::optional<std::string>& label = entry.name ? entry.name : entry.owner;
            if (!label) continue;
            auto [found, added] = byKey.try_emplace(*label, lines.size());
            if (added) lines.push_back({*label, entry.name ? entry.owner : std::nullopt, 0, 0});
            RemoteNetTrailLine& line = lines[found->second];
            line.connections += entry.connections;
            line.bytes += entry.rx + entry.tx;
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const RemoteNetTrailLine& a, const RemoteNetTrailLine& b) {
        return std::tie(a.bytes, a.connections, a.label) > std::tie(b.bytes, b.connections, b.label);
    });
    if (lines.size() > trailLines) lines.resize(trailLines);
    t.top = std::move(lines);
    t.updated = day.updated;
    return t;
}

std::optional<RemoteNetTrail> netTrailToday(Date now) {
    if (!NetTrailSettings::load().enabled) return std::nullopt;
    const std::string key = NetTrailFiles::dayString(now);
    const NetTrailDay day = NetTrailFiles::loadDay(key).value_or(NetTrailDay::opened(key, now));
    return netTrail(day, NetTrailHealth::load(), NetTrailFiles::read<KnownOwners>(NetTrailFiles::known()), now);
}

std::string meterStyle(const std::optional<std::string>& stored) {
    if (stored && (*stored == "bars" || *stored == "charts" || *stored == "dials")) return *stored;
    return "bars";
}

RemoteStatus status(const VantorSnapshot& snapshot, const std::string& macName, Date now) {
    const SystemMetrics& metrics = snapshot.metrics;
    const Assessment& assessment = snapshot.assessment;
    RemoteStatus s;
    s.date = now;
    s.macName = macName;
    s.level = std::string(rawValue(assessment.level));
    s.reasons = assessment.reasons;
    if (snapshot.health) s.health = snapshot.health->score;
    s.cpu = metrics.cpu.usage;
    s.freeCores = metrics.cpu.freeCores;
    s.cores = metrics.cpu.logicalCores;
    s.memoryUsed = static_cast<double>(metrics.memory.usedBytes) / gibibyte;
    s.memoryTotal = static_cast<double>(metrics.memory.totalBytes) / gibibyte;
    s.pressure = metrics.memory.pressure;
    s.swap = static_cast<double>(metrics.memory.swapUsedBytes) / gibibyte;
    if (const std::optional<SystemMetrics::Volume> boot = metrics.bootVolume()) {
        s.diskFree = static_cast<double>(boot->freeBytes) / gibibyte;
        s.diskTotal = static_cast<double>(boot->totalBytes) / gibibyte;
    }
    if (snapshot.sensors) s.cpuCelsius = snapshot.sensors->cpuCelsius;
    for (const AppGroup& group : topApps(snapshot.apps, appsShown, appsPerFigure)) s.apps.push_back(app(group));
    for (std::size_t i = 0; i < snapshot.aiTasks.size() && i < tasksShown; ++i) {
        const ProcessSample& task = snapshot.aiTasks[i];
        s.aiTasks.push_back({task.pid, task.name, task.cpuPercent, static_cast<std::int64_t>(task.memoryBytes >> 20)});
    }
    s.reasonsRu = assessment.reasonsRu;
    s.reasonsHe = assessment.reasonsHe;
    s.reasonsEn = assessment.reasonsEn;
    s.diskTrouble = diskTrouble(snapshot.extras);

    s.netGuard = NetGuardPush::remoteView(VantorStore::directory(), now);

    const std::vector<QueueTicket> tickets = JobQueue::shown(JobQueue::current(now), now);
    s.queueRunning = std::count_if(tickets.begin(), tickets.end(),
                                   [](const QueueTicket& t) { return t.state == QueueTicket::State::running; });
    s.queueWaiting = std::count_if(tickets.begin(), tickets.end(),
                                   [](const QueueTicket& t) { return t.state == QueueTicket::State::waiting; });
    s.freeSlots = assessment.freeSlots(jobsRunningHere(tickets));

    // Opened afresh for every status, so what the application wrote since is seen.
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    s.slotCeiling = QueueGuardSettings::load(defaults ? &*defaults : nullptr).slotCeiling;
    s.meterStyle = meterStyle(defaults ? defaults->text("meterStyle") : std::nullopt);

    s.nettrail = netTrailToday(now);
    s.vantorVersion = TAVRIN_VERSION;
    s.monitor = monitor(snapshot);
    s.power = s.monitor->power;
    FiniteNumbers::keep(s);
    return s;
}

}  // namespace RemoteBuilders
