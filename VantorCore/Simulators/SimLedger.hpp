#pragma once
// The shared record of the booted simulator devices: which were started for AI agents
// rather than by the owner, which agent holds each, whether a running job uses them,
// their memory and when something last addressed them. Kept in simulators.json in the
// data directory and changed only under the lock of simulators.lock.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ProcessSample;
struct QueueTicket;

struct SimLedger {
    struct Device {
        std::string udid;
        std::string name;
        bool ai = false;
        std::optional<std::int32_t> agent;
        Date firstSeen{};
        Date lastNamed{};
        bool inJob = false;
        std::uint64_t bytes = 0;
        std::optional<std::int32_t> root;  // pid of the device's launchd_sim: tells one boot from the next

        Device() = default;
        Device(std::string udid, std::string name, bool ai, std::optional<std::int32_t> agent, Date firstSeen,
               Date lastNamed, bool inJob, std::uint64_t bytes)
            : udid(std::move(udid)), name(std::move(name)), ai(ai), agent(agent), firstSeen(firstSeen),
              lastNamed(lastNamed), inJob(inJob), bytes(bytes) {}

        // An AI device that no job accounts for.
        bool outside() const { return ai && !inJob; }

        bool operator==(const Device&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("udid", self.udid)("name", self.name)("ai", self.ai)("agent", self.agent)("firstSeen", self.firstSeen)(
                "lastNamed", self.lastNamed)("inJob", self.inJob)("bytes", self.bytes)("root", self.root);
        }
    };

    // An agent's announcement that it boots or uses a device.
    struct Claim {
        std::string key;  // a udid or a device name; empty when the claim names no device
        std::optional<std::int32_t> agent;
        Date at{};
        std::optional<bool> boots;  // absent: a boot; false: only a use

        bool operator==(const Claim&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("key", self.key)("agent", self.agent)("at", self.at)("boots", self.boots);
        }
    };

    // A running job on this machine, as the update sees it.
    struct Job {
        std::int32_t holder = 0;
        std::optional<std::int32_t> agent;
        bool turnOnly = false;  // the agent's own turn rather than a command run under the ticket

        Job(std::int32_t holder, std::optional<std::int32_t> agent, bool turnOnly)
            : holder(holder), agent(agent), turnOnly(turnOnly) {}
        explicit Job(const QueueTicket& ticket);
    };

    // Seconds without being addressed after which a device is idle; also how long claims live.
    static constexpr double idleAfter = 900.0;
    // Seconds after which a ledger is not trusted for slot counting and after-job shutdown.
    static constexpr double stale = 30.0;

    std::map<std::string, Device> devices;
    std::optional<std::map<std::string, Date>> owners;
    std::vector<Claim> claims;
    Date updated = distantPast();

    bool operator==(const SimLedger&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("devices", self.devices)("owners", self.owners)("claims", self.claims)("updated", self.updated);
    }

    // The `updated` of a new ledger.
    static Date distantPast();

    // --- The file -------------------------------------------------------------------

    // The locked read-change-write of simulators.json; returns the ledger as the body left
    // it, also when writing failed. A file that is there but does not decode is set aside
    // before the new ledger replaces it.
    static SimLedger change(const std::function<void(SimLedger&)>& body);
    static SimLedger change(const std::filesystem::path& dataDirectory, const std::function<void(SimLedger&)>& body);

    // simulators.json as it is; nothing when missing or undecodable.
    static std::optional<SimLedger> load();
    static std::optional<SimLedger> load(const std::filesystem::path& dataDirectory);

    // As load(), but nothing when the ledger was last updated more than 60 s before now.
    static std::optional<SimLedger> current(Date now);
    static std::optional<SimLedger> current(const std::filesystem::path& dataDirectory, Date now);

    // Records one claim per key (an anonymous one for a boot that names nothing) and drops
    // claims older than idleAfter.
    static void claim(const std::vector<std::string>& keys, std::optional<std::int32_t> agent, bool boots, Date now);
    static void claim(const std::filesystem::path& dataDirectory, const std::vector<std::string>& keys,
                      std::optional<std::int32_t> agent, bool boots, Date now);
    // The claim step itself, on a ledger in hand.
    void addClaim(const std::vector<std::string>& keys, std::optional<std::int32_t> agent, bool boots, Date now);

    // --- The values -----------------------------------------------------------------

    // Brings the ledger up to the processes of a snapshot; names maps udid to device name.
    void update(const std::vector<ProcessSample>& all, const std::map<std::string, std::string>& names,
                const std::vector<Job>& jobs, Date now);

    // AI devices that no job uses, by name.
    std::vector<Device> outside() const;
    // Those of outside() that nothing addressed for idleAfter seconds.
    std::vector<Device> idle(Date now) const;
    // Simulator slots held by outside devices of another agent, or of no known agent.
    int takenSlots(std::optional<std::int32_t> agent, Date now) const;

    // --- Devices on this machine ----------------------------------------------------

    // The udids that running launchd_sim processes serve, from `ps`; nothing when ps fails.
    static std::optional<std::set<std::string>> bootedNow();
    // The same from the text of `ps -axo comm=,args=`.
    static std::set<std::string> bootedIn(const std::string& psOutput);

    // The devices a finished job booted that may be shut down, sorted.
    static std::vector<std::string> bootedByJob(const std::set<std::string>& before, const std::set<std::string>& after,
                                                const std::set<std::string>& named,
                                                const std::optional<SimLedger>& ledger,
                                                const std::set<std::string>& others,
                                                std::optional<std::int32_t> agent, Date now);

    // Runs `xcrun simctl shutdown <udid>` (xcrun from PATH) for at most 15 s; true when it
    // exited with status 0.
    static bool shutDown(const std::string& udid);
    static bool shutDown(const std::string& udid, const std::string& xcrun, double timeout);
};
