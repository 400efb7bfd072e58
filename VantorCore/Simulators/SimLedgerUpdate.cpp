// Bringing the ledger up to the processes of one snapshot.

#include "VantorCore/Simulators/SimLedger.hpp"

#include "VantorCore/Guard/GuardSelection.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Text/AsciiCase.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <algorithm>

namespace {

// Seconds without an update after which the booted devices count as the owner's.
constexpr double unwatchedAfter = 60.0;
// Seconds an owner entry outlives its last refresh.
constexpr double ownerKept = 600.0;
// Seconds after its first sighting in which a device can still become an agent's.
constexpr double attributionWindow = 20.0;
// A boot claim lies between this long after and that long before the first sighting.
constexpr double claimAfterSighting = 5.0;
constexpr double claimBeforeSighting = 90.0;

double secondsFrom(Date earlier, Date later) { return Clock::secondsBetween(earlier, later); }

// What the running processes tell about the booted devices.
struct Evidence {
    std::set<std::string> named;
    std::set<std::string> inJob;
    // An entry with an empty agent still counts as a sighting, made by a process that has no agent
    // pid.
    std::map<std::string, std::optional<std::int32_t>> seenAgent;
};

// Whether `arguments` boot a device or run tests on one. The pattern is compiled when a
// pass first needs it, which most passes on most machines never do.
bool bootsOrTestsIn(const std::string& arguments) {
    static const Text::Pattern bootOrTest("\\bsimctl\\s+boot\\b|\\bxcodebuild\\b.*\\btest(-without-building)?\\b");
    return bootOrTest.foundIn(arguments);
}

// A device's own launchd_sim is skipped because its arguments carry the udid, which would make
// every booted device look addressed.
Evidence gatherEvidence(const std::vector<ProcessSample>& all, const std::map<std::string, std::int32_t>& booted,
                        const std::map<std::string, std::string>& names, const std::set<std::int32_t>& jobProcesses) {
    Evidence evidence;
    for (const ProcessSample& s : all) {
        const bool inJob = jobProcesses.count(s.pid) > 0;
        if (s.category != ProcessCategory::aiTask && !inJob) continue;
        if (s.arguments.empty() || s.name == "launchd_sim") continue;
        const std::string upperArguments = Text::upperASCII(s.arguments);
        std::optional<bool> bootsOrTests;
        for (const auto& [udid, name] : SimulatorUse::devices({s.arguments}, names)) {
            if (!booted.count(udid)) continue;
            if (!bootsOrTests) bootsOrTests = bootsOrTestsIn(s.arguments);
            // A device matched by its name alone is weaker evidence: it refreshes lastNamed, but
            // does not enter `named`, which can turn a device into an AI one, unless the command
            // boots or tests. The udid search works because the keys of `booted` are upper case,
            // like upperArguments.
            if (upperArguments.find(udid) != std::string::npos || *bootsOrTests) evidence.named.insert(udid);
            // The last matching process in the snapshot decides the agent, even when it has none.
            evidence.seenAgent[udid] = s.agentPid;
            if (inJob) evidence.inJob.insert(udid);
        }
    }
    return evidence;
}

// The memory of a device's launchd_sim and all its descendants, wrapping like the
// counters it sums.
std::uint64_t treeBytes(std::int32_t root, const std::vector<ProcessSample>& all) {
    const std::set<std::int32_t> tree = GuardSelection::trees({root}, all);
    std::uint64_t sum = 0;
    for (const ProcessSample& s : all) {
        if (tree.count(s.pid)) sum += s.memoryBytes;
    }
    return sum;
}

}  // namespace

// Builds the new device map beside the old one, so the loop can still compare each booted device
// with its previous record. Evidence and owner entries are settled first, because the attribution
// of each device depends on both.
void SimLedger::update(const std::vector<ProcessSample>& all, const std::map<std::string, std::string>& names,
                       const std::vector<Job>& jobs, Date now) {
    // Booted devices: udid to the pid of the device's launchd_sim.
    std::map<std::string, std::int32_t> booted;
    for (const ProcessSample& s : all) {
        // Upper case is the common form of the udid keys here; the name table is converted the
        // same way so that lookups meet.
        if (std::optional<std::string> udid = SimulatorDevices::simulatorUDID(s)) booted[Text::upperASCII(*udid)] = s.pid;
    }

    std::map<std::string, std::string> nameTable;
    for (const auto& [udid, name] : names) nameTable[Text::upperASCII(udid)] = name;
    const std::set<std::string> uniqueNames = SimulatorUse::unique(nameTable);

    std::set<std::int32_t> jobProcesses;
    for (const Job& job : jobs) {
        // A turn's process tree is no proof that a device serves the job; such jobs are matched
        // below through claims and the record's agent.
        if (job.turnOnly) continue;
        for (std::int32_t pid : GuardSelection::trees({job.holder}, all)) jobProcesses.insert(pid);
    }

    const Evidence evidence = gatherEvidence(all, booted, nameTable, jobProcesses);

    std::map<std::string, Date> ownerMap;
    for (const auto& [udid, date] : owners.value_or(std::map<std::string, Date>{})) {
        if (secondsFrom(date, now) <= ownerKept) ownerMap[udid] = date;
    }
    // After a gap nobody saw who booted what, so devices not already marked as AI go to the owner.
    // With the last update 75 s ago, an unknown booted device gets an owner entry and cannot be
    // attributed in this pass. A new ledger, dated in the distant past, takes this path too.
    if (secondsFrom(updated, now) > unwatchedAfter) {
        for (const auto& [udid, pid] : booted) {
            auto old = devices.find(udid);
            if (old == devices.end() || !old->second.ai) ownerMap[udid] = now;
        }
    }
    // The owner entries before this update's attributions, which step 8.5 tests against.
    const std::map<std::string, Date> ownersBefore = ownerMap;

    // Counts devices with neither a record nor an owner entry. An anonymous claim is considered
    // below when this is exactly 1; with two new devices it could not tell which one was meant.
    int newDevices = 0;
    for (const auto& [udid, pid] : booted) {
        if (!devices.count(udid) && !ownerMap.count(udid)) ++newDevices;
    }

    std::map<std::string, Device> next;
    for (const auto& [udid, pid] : booted) {
        auto namedIn = nameTable.find(udid);
        const std::string name = namedIn != nameTable.end() ? namedIn->second : "Simulator";
        const bool uniqueName = uniqueNames.count(name) > 0;

        std::vector<const Claim*> matching;
        // These pointers refer into `claims`, which must therefore stay unchanged until the loop
        // has ended.
        for (const Claim& c : claims) {
            if (c.key.empty()) continue;
            if (!Text::sameIgnoringASCIICase(c.key, udid) && !(uniqueName && c.key == name)) continue;
            if (secondsFrom(c.at, now) <= idleAfter) matching.push_back(&c);
        }

        Device record;
        auto old = devices.find(udid);
        // A different launchd_sim pid means another boot: with root 410 recorded and 977 running,
        // the device starts over as not AI, first seen now. A record without a root is accepted as
        // the same boot.
        if (old != devices.end() && (!old->second.root || *old->second.root == pid)) {
            record = old->second;
        } else {
            record = Device(udid, name, false, std::nullopt, now, now, false, 0);
        }
        record.root = pid;
        record.name = name;

        std::vector<const Claim*> bootClaims;
        std::vector<const Claim*> considered = matching;
        if (newDevices == 1) {
            for (const Claim& c : claims) {
                if (c.key.empty()) considered.push_back(&c);
            }
        }
        for (const Claim* c : considered) {
            // Positive when the claim came before the sighting. For a device first seen at 130, a
            // claim at 100 gives 30 and fits, one at 134 gives -4 and still fits, and one at 140
            // gives -10 and is refused.
            const double gap = secondsFrom(c->at, record.firstSeen);
            if (c->boots != std::optional<bool>(false) && gap >= -claimAfterSighting && gap <= claimBeforeSighting) {
                bootClaims.push_back(c);
            }
        }

        const double age = secondsFrom(record.firstSeen, now);
        // Once set, the mark stays for the whole boot, since later passes copy the record. An
        // owner entry from before this loop blocks it, whatever the evidence says.
        if (!record.ai && !ownersBefore.count(udid) && age <= attributionWindow &&
            (evidence.named.count(udid) || !bootClaims.empty())) {
            record.ai = true;
            record.agent = bootClaims.empty() ? std::nullopt : bootClaims.back()->agent;
        }
        // A device still unattributed after the window becomes the owner's, and each later pass
        // renews the entry before it can expire. Up to 20 s it stays undecided.
        if (!record.ai && age > attributionWindow) ownerMap[udid] = now;

        auto seen = evidence.seenAgent.find(udid);
        if (record.ai) {
            // A process seen using the device outranks the latest matching claim; when neither
            // gives an agent, the recorded one stays.
            if (seen != evidence.seenAgent.end() && seen->second) {
                record.agent = seen->second;
            } else if (!matching.empty() && matching.back()->agent) {
                record.agent = matching.back()->agent;
            }
        }

        bool inJob = evidence.inJob.count(udid) > 0;
        for (const Job& job : jobs) {
            if (inJob) break;
            if (!job.turnOnly || !job.agent) continue;
            const bool claimed = std::any_of(matching.begin(), matching.end(),
                                             [&](const Claim* c) { return c->agent == job.agent; });
            // job.agent is set at this point, so a record without a known agent cannot match a
            // turn.
            if (claimed || record.agent == job.agent) inJob = true;
        }
        record.inJob = inJob;

        // Without a sighting or a job, claims alone can move lastNamed, and never backwards.
        // Otherwise it becomes now, so a device in a job does not grow idle.
        if (seen == evidence.seenAgent.end() && !inJob) {
            for (const Claim* c : matching) record.lastNamed = std::max(record.lastNamed, c->at);
        } else {
            record.lastNamed = now;
        }

        record.bytes = treeBytes(pid, all);
        next[udid] = std::move(record);
    }

    // Devices that are no longer booted drop out here, as `next` holds just the booted ones.
    devices = std::move(next);
    owners = ownerMap.empty() ? std::nullopt : std::optional<std::map<std::string, Date>>(std::move(ownerMap));
    std::erase_if(claims, [now](const Claim& c) { return secondsFrom(c.at, now) > idleAfter; });
    updated = now;
}
