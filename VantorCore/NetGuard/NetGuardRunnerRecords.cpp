/*
 * Keeps the guard's records on disk and in memory: configuration, history and usage are loaded
 * once, then changed in memory and written back whole. Services are matched by id to the links,
 * events and usage records, and their interface name leads to the traffic counters. recordEvent
 * closes the episode of the link left and opens that of the link taken, while countUsage feeds the
 * counters into the same usage map. makeStatus joins engine, services and usage into one snapshot,
 * which publish hands to the callback and, at a limited rate, to the status file.
 */
#include "Platform/Files.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/NetGuard/NetGuardRunnerCore.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace NetGuardRunnerRecords {
namespace {

namespace fs = std::filesystem;

constexpr const char* configName = "netguard.json";
constexpr const char* usageName = "netguard-usage.json";
// The status file is rewritten at least this often while nothing changes.
constexpr double statusEvery = 10.0;

// A file of the runner, read at creation: nothing when missing, and one that is there
// but does not decode is renamed aside first, so the next write does not destroy it.
template <class T> std::optional<T> loadDocument(const fs::path& file) {
    if (!Files::exists(file)) return std::nullopt;
    if (std::optional<std::string> bytes = Files::read(file)) {
        if (std::optional<T> value = Json::fromJson<T>(*bytes, Json::Form::reference)) return value;
    }
    // Reached both when the bytes could not be read and when they did not decode; the caller then
    // starts from its default value.
    VantorStore::setAside(file);
    return std::nullopt;
}

// Written atomically, the folder chain created; a failure leaves the old file. `synced`
// off for a file whose loss in a crash costs nothing.
template <class T> void writeDocument(const fs::path& file, const T& value, bool synced = true) {
    std::optional<std::string> bytes = Json::toJson(value, Json::Form::reference);
    // A value that cannot be encoded leaves the file on disk as it was.
    if (!bytes) return;
    if (synced) {
        VantorStore::writeDocumentBytes(file, *bytes);
    } else {
        Files::createDirectories(file.parent_path(), 0700);
        Files::replaceUnsynced(file, *bytes);
    }
}

// "2025-03": the year and month of `date` in the local time zone.
std::string monthKey(Date date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    // A time that cannot be converted gives an empty key.
    if (::localtime_r(&seconds, &local) == nullptr) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", local.tm_year + 1900, local.tm_mon + 1);
    return text;
}

// The pointer points into `services` and is valid only until that vector is next replaced, so
// callers use it at once and do not store it.
const NetGuardService* serviceWithId(const std::vector<NetGuardService>& services, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    auto found = std::find_if(services.begin(), services.end(), [&](const NetGuardService& s) { return s.id == *id; });
    return found == services.end() ? nullptr : &*found;
}

}  // namespace
}  // namespace NetGuardRunnerRecords

// Each document falls back to its default on its own, so a damaged history costs neither
// configuration nor usage. The engine is replaced whole, and with it any state it had gathered.
// Loaded usage records carry no previous reading, so the first count after this only sets a base.
void NetGuardRunner::Core::load() {
    using namespace NetGuardRunnerRecords;
    engine = NetGuardEngine(loadDocument<NetGuardConfig>(directory / configName).value_or(NetGuardConfig{}));
    history = loadDocument<std::vector<NetGuardHistoryEntry>>(directory / NetGuardFiles::historyName).value_or(
        std::vector<NetGuardHistoryEntry>{});
    usage = loadDocument<std::map<std::string, NetGuardUsage>>(directory / usageName).value_or(
        std::map<std::string, NetGuardUsage>{});
}

// Saves what the engine holds, so a changed configuration has to go through the engine before this
// is called.
void NetGuardRunner::Core::writeConfig() const {
    NetGuardRunnerRecords::writeDocument(directory / NetGuardRunnerRecords::configName, engine.config());
}

void NetGuardRunner::Core::removeStatusFile() { Files::remove(directory / NetGuardFiles::statusName); }

void NetGuardRunner::Core::recordEvent(const NetGuardEvent& event) {
    using namespace NetGuardRunnerRecords;
    // The names are copied into the entry, so the history still reads well after a service is
    // renamed or gone. An id without a service leaves its name empty.
    NetGuardHistoryEntry entry{event, std::nullopt, std::nullopt, std::nullopt};
    if (const NetGuardService* s = serviceWithId(services, event.from)) entry.fromName = s->name;
    if (const NetGuardService* s = serviceWithId(services, event.to)) entry.toName = s->name;
    // The bytes have to be taken before newEpisode below: if `from` and `to` were the same link,
    // the reset would come first and the entry would show zero.
    if (event.from && (event.kind == NetGuardEvent::Kind::failover || event.kind == NetGuardEvent::Kind::back)) {
        if (auto found = usage.find(*event.from); found != usage.end()) entry.bytes = found->second.episodeBytes;
    }
    if (event.to) {
        if (auto found = usage.find(*event.to); found != usage.end()) found->second.newEpisode();
    }
    history.push_back(entry);
    // Drops the oldest entries, at the front, until historyKeep remain.
    if (history.size() > historyKeep) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(historyKeep));
    writeDocument(directory / NetGuardFiles::historyName, history);
    if (eventCallback) eventCallback(entry);
}

// Reads the counters once for all metered links. A link that is not metered is neither counted nor
// given a record.
void NetGuardRunner::Core::countUsage() {
    using namespace NetGuardRunnerRecords;
    std::vector<const NetGuardLink*> metered;
    for (const NetGuardLink& l : engine.config().links) {
        if (l.metered) metered.push_back(&l);
    }
    if (metered.empty()) return;
    const std::map<std::string, std::uint64_t> counters = env.counters();
    const std::string month = monthKey(env.date());
    bool changed = false;
    for (const NetGuardLink* link : metered) {
        const NetGuardService* service = serviceWithId(services, link->id);
        auto count = service ? counters.find(service->bsd) : counters.end();
        if (service && service->present && count != counters.end()) {
            auto [record, isNew] = usage.try_emplace(link->id);
            // Saving goes by whole megabytes of the month, to avoid a write at each step: from
            // 4,999,999 to 5,000,001 bytes the value goes from 4 to 5 and the file is written,
            // from 5,000,001 to 5,900,000 it is not. A new month that drops the value back to 0
            // counts as a change too.
            std::uint64_t before = isNew ? 0 : record->second.monthBytes / 1'000'000;
            record->second.add(count->second, engine.active() == link->id, month);
            if (record->second.monthBytes / 1'000'000 != before) changed = true;
        } else if (auto found = usage.find(link->id); found != usage.end()) {
            // Without a service, a default route or a counter the base is dropped, so whatever the
            // interface carried in the gap is not added when the link returns.
            found->second.forgetCounter();
        }
    }
    if (changed) writeDocument(directory / usageName, usage);
}

// Not const, because it also maintains `since`: the time is set by the first status that finds the
// guard on a backup, kept by the following ones and cleared by the first that does not.
NetGuardStatus NetGuardRunner::Core::makeStatus() {
    using namespace NetGuardRunnerRecords;
    const NetGuardConfig& config = engine.config();
    NetGuardStatus status;
    status.enabled = config.enabled;
    status.paused = config.paused;
    status.pinned = config.pinned;
    if (config.paused) status.pausedUntil = config.pausedUntil;
    if (config.pinned) status.pinnedUntil = config.pinnedUntil;
    status.active = engine.active();
    status.everythingDown = engine.everythingDown();
    status.refused = refused;
    status.ranking = !ranked.empty();
    status.cannotSwitch = rankFailed && !ranked.empty();
    for (const NetGuardLink& link : config.links) {
        const NetGuardService* service = serviceWithId(services, link.id);
        // A configured link without a service is left out, so it cannot count as the first enabled
        // link below either.
        if (!service) continue;
        auto state = engine.states().find(link.id);
        auto record = usage.find(link.id);
        status.links.push_back(NetGuardLinkStatus{
            *service, link.enabled, link.metered,
            state == engine.states().end() ? NetGuardHealth::unknown : state->second.health,
            record == usage.end() ? std::nullopt : std::optional<NetGuardUsage>(record->second)});
    }
    if (status.active) {
        auto firstEnabled = std::find_if(status.links.begin(), status.links.end(), [](const NetGuardLinkStatus& l) { return l.enabled; });
        // With links A (disabled), B and C, B is the first choice: active B is no backup, active C
        // is. An active link with no enabled link listed also counts as a backup.
        status.onBackup = firstEnabled == status.links.end() || firstEnabled->service.id != *status.active;
    }
    if (!status.onBackup) {
        since.reset();
    } else if (!since) {
        since = env.date();
    }
    status.since = since;
    status.date = env.date();
    return status;
}

void NetGuardRunner::Core::publish() {
    using namespace NetGuardRunnerRecords;
    NetGuardStatus status = makeStatus();
    if (statusCallback) statusCallback(status);
    const double t = env.now();
    if (!status.enabled) {
        // Forgetting the last write makes the first status after enabling go to the file at once.
        written.reset();
        removeStatusFile();
        return;
    }
    if (written) {
        NetGuardStatus previous = written->first;
        // The date differs in each status, so it is evened out before comparing; otherwise no two
        // would be equal. An unchanged status is skipped 9 seconds after the last write and
        // written at 10.
        previous.date = status.date;
        if (previous == status && t - written->second < statusEvery) return;
    }
    written = std::make_pair(status, t);
    // A heartbeat renewed every ten seconds and stale a minute later: not worth a sync.
    writeDocument(directory / NetGuardFiles::statusName, status, false);
}
