/*
 * Builds the answer in stages, each of which can end it early: the trail is off, no session is
 * found, or the day holds nothing for that session. Only after these does it list destinations.
 * The session lookup comes in as a callback, so configuration and /proc are not touched while the
 * trail is off. The date key and a state are in the object whichever way it ends.
 */
#include "VantorCore/NetTrail/NetTrailAnswer.hpp"

#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailBoundedReads.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

namespace NetTrailAnswer {

// Checks the shape, not the calendar: "2024-13-99" passes, and the load decides whether such a day
// exists. The length is tested first so that positions 4 and 7 can be read.
bool isDayKey(std::string_view key) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i == 4 || i == 7) continue;
        // ASCII only: a digit of another script must never reach a file name.
        if (key[i] < '0' || key[i] > '9') return false;
    }
    return true;
}

Compact::Table entryObject(const NetTrailEntry& entry) {
    Compact::Table object{
        {"connections", entry.connections},
        {"bytes_in", entry.rx},
        {"bytes_out", entry.tx},
        {"first", IsoDate::format(entry.first)},
        {"last", IsoDate::format(entry.last)},
    };
    if (entry.name) object["name"] = *entry.name;
    if (entry.owner) object["owner"] = *entry.owner;
    // Stands in only when both are absent; an entry with a name but no owner gets no "owner" key.
    if (!entry.name && !entry.owner) object["owner"] = "private or unknown network";
    if (entry.newOwner == true) object["new_owner"] = true;
    return object;
}

std::string answer(const std::optional<std::string>& date,
                   const std::function<std::optional<NetTrailSession>()>& session, Date now) {
    // A date that is no day key is still echoed; no file is then looked up and the answer ends
    // with the nothing-recorded note.
    const std::string key = date ? *date : NetTrailFiles::dayString(now);
    std::optional<NetTrailHealth> health = NetTrailHealth::load();
    Compact::Table out{{"date", key}};
    if (!NetTrailSettings::load().enabled) {
        out["state"] = "off";
        out["note"] = std::string(offNote);
        return Compact::json(out);
    }
    // Without a stored health record the state reads as starting.
    out["state"] = std::string(health ? rawValue(health->overall(now)) : rawValue(NetTrailHealth::State::starting));

    std::optional<NetTrailSession> own = session ? session() : std::nullopt;
    if (!own) {
        out["note"] = std::string(noSessionNote);
        return Compact::json(out);
    }
    out["agent"] = own->agent;
    std::optional<NetTrailDay> day = isDayKey(key) ? NetTrailFiles::loadDay(key) : std::nullopt;
    // Points into `day`, which therefore has to stay alive and unchanged until the entries are
    // built.
    const NetTrailSessionDay* record = nullptr;
    if (day) {
        auto found = day->sessions.find(own->key());
        if (found != day->sessions.end()) record = &found->second;
    }
    // A day that could not be loaded and a day without this session give the same answer, with an
    // empty list in place of a missing key.
    if (!record) {
        out["entries"] = Compact::List{};
        out["note"] = std::string(nothingNote) + key + ".";
        return Compact::json(out);
    }
    out["connections"] = record->connections();
    out["udp_without_address"] = record->udpNoAddress;
    Compact::List entries;
    for (const NetTrailEntry& entry : record->sorted()) {
        // Stops after 100 destinations, keeping the first ones in the order sorted() gives.
        if (entries.size() >= entryLimit) break;
        entries.emplace_back(entryObject(entry));
    }
    out["entries"] = std::move(entries);
    return Compact::json(out);
}

std::string networkTrailAnswer(const std::optional<std::string>& date, std::int32_t pid) {
    return answer(date, [pid]() -> std::optional<NetTrailSession> {
        const VantorConfig config = VantorConfig::load();
        const std::filesystem::path procRoot = "/proc";
        // Made anew for each lookup, so its cache and counters last for this one walk. The folder
        // reader gives none because the answer does not show a folder.
        NetTrailAttribution attribution(
            config.agentCommands, config.agentArgumentMarkers,
            {
                [procRoot](std::int32_t p) { return ProcessTable::basic(p, procRoot); },
                [procRoot](std::int32_t p) {
                    // The inner read captures copies of the path and pid, so it holds no reference
                    // into this frame. If no text comes back, classify() counts the process as
                    // unknown.
                    return NetTrailBoundedReads::process().withDeadline<std::string>(
                        NetTrailBoundedReads::standardDeadline,
                        [procRoot, p] { return NetTrailProcesses::arguments(procRoot, p); });
                },
                [](std::int32_t) -> std::optional<std::string> { return std::nullopt; },
            });
        return attribution.session(pid, true);
    });
}

}  // namespace NetTrailAnswer
