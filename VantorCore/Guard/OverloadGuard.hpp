#pragma once
// The overload guard's state: what it has slowed, paused and given a memory ceiling,
// and the times its decisions run on. The application keeps the live state and writes
// it as guard.json in the data directory while it holds anything; other processes only
// read that file.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

enum class LoadLevel;
struct ProcessSample;

struct OverloadGuard {
    // A process tree the guard stopped.
    struct Paused {
        std::int32_t root = 0;             // the topmost process of the tree
        std::string name;                  // its largest process, or the simulator device
        std::vector<std::int32_t> pids;    // every process stopped, ascending
        std::uint64_t bytes = 0;           // memory of the tree when it was paused
        Date since{};

        bool operator==(const Paused&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("root", self.root)("name", self.name)("pids", self.pids)("bytes", self.bytes)("since", self.since);
        }
    };

    // A process with a memory ceiling.
    struct Limited {
        std::string name;
        std::uint64_t bytes = 0;                  // memory at the latest sample
        std::optional<bool> confirmed;            // the helper's answer, once it came
        std::optional<bool> ceilingKill;          // set when it ended; true when by its ceiling
        std::optional<std::int64_t> megabytes;    // its own ceiling; absent means ceilingMB
        std::optional<std::int32_t> guest;        // the guest job's root when the guest ceiling applies

        bool operator==(const Limited&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("bytes", self.bytes)("confirmed", self.confirmed)("ceilingKill", self.ceilingKill)(
                "megabytes", self.megabytes)("guest", self.guest);
        }
    };

    bool slowing = false;                                  // AI processes run at background priority
    std::optional<Date> slowingSince;
    std::optional<Date> releasingSince;                    // the gradual return to normal priority began
    std::optional<Date> lastRelease;
    std::optional<std::int64_t> releasedCount;
    std::optional<std::map<std::int32_t, Date>> demotedAt;
    std::optional<Date> holdOffUntil;                      // no new slowing before this
    std::set<std::int32_t> demoted;                        // at background priority now
    std::vector<Paused> paused;                            // in the order they were paused
    std::optional<Date> hotSince;                          // load overloaded or critical since
    std::optional<Date> calmSince;                         // load below overloaded since
    std::optional<Date> deadlySince;                       // memory in danger since
    std::optional<Date> safeSince;                         // memory safe again since
    std::optional<Date> lastPause;
    std::map<std::int32_t, Date> cooldowns;                // tree root: not paused again before
    std::optional<std::set<std::int32_t>> boosted;         // queued jobs kept at normal priority
    std::int64_t ceilingMB = 0;                            // the owner's ceiling in force; 0 = none
    std::optional<std::int64_t> guestCeilingMB;            // the guest jobs' ceiling in force
    std::map<std::int32_t, Limited> limited;
    std::set<std::string> aiDevices;                       // simulator udids counted as AI work
    std::optional<std::map<std::int32_t, std::vector<std::string>>> turnUDIDs;   // job holder: its devices
    std::optional<std::map<std::int32_t, std::vector<std::int32_t>>> turnDevices;  // job holder: their launchd_sim pids

    bool operator==(const OverloadGuard&) const = default;

    // What a step asks for and what it did (GuardStep.hpp).
    struct Event;
    struct Step;

    // Longest time a tree stays paused while memory is not yet safe, in seconds; also
    // how long a tree continued by time or by the owner is spared from a new pause.
    static constexpr double longestPause = 600.0;
    static constexpr std::int64_t defaultCeilingMB = 12288;
    // The guard's settings in the application's user defaults.
    static constexpr std::string_view enabledKey = "overloadGuard";
    static constexpr std::string_view ceilingKey = "overloadGuardCeilingMB";
    static constexpr std::string_view simulatorsKey = "overloadGuardSimulators";
    // The ceilings offered to the owner, megabytes; 0 is none.
    static std::vector<std::int64_t> ceilingChoices();

    // True while slowing or while a tree is paused.
    bool isActing() const;
    // What agents are told about the guard; absent when there is nothing to tell.
    std::optional<std::string> agentAdvice() const;

    // One decision over the latest sample (GuardStep.cpp). Changes this record and
    // returns what to carry out. `ceilingMB` and `guestCeilingMB` are 0 while the helper
    // is not ready; `guests` absent reads the guest jobs' file; `readyThreads` absent
    // uses the samples' own counts.
    Step step(LoadLevel level, std::string_view pressure, double swapOuts, const std::vector<ProcessSample>& tasks,
              bool enabled, std::int64_t ceilingMB, std::int64_t guestCeilingMB, bool simulators,
              const std::map<std::string, std::string>& deviceNames, const std::set<std::int32_t>& running,
              const std::optional<std::set<std::int32_t>>& guests, Date now,
              const std::function<int(std::int32_t)>& readyThreads = {});
    // The owner continues the paused tree with this root; an empty step when none is.
    Step resumeByOwner(std::int32_t root, Date now);

    // True when the state is worth keeping on disk: slowing, a paused tree, an owner's
    // ceiling, a guest ceiling of at least 1 MB, a limited process or recorded job devices.
    bool hasState() const;

    // guard.json in the data directory, decoded whole; absent when it is missing,
    // unreadable or does not decode.
    static std::optional<OverloadGuard> load();
    static std::optional<OverloadGuard> load(const std::filesystem::path& dataDirectory);

    // Writes guard.json atomically while hasState(), else removes it. The data directory
    // is created when missing. Failures leave the previous file and are not reported:
    // the next save tries again.
    void save() const;
    void save(const std::filesystem::path& dataDirectory) const;

    // The path of guard.json in a data directory.
    static std::filesystem::path url(const std::filesystem::path& dataDirectory);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("slowing", self.slowing)("slowingSince", self.slowingSince)("releasingSince", self.releasingSince)(
            "lastRelease", self.lastRelease)("releasedCount", self.releasedCount)("demotedAt", self.demotedAt)(
            "holdOffUntil", self.holdOffUntil)("demoted", self.demoted)("paused", self.paused)("hotSince", self.hotSince)(
            "calmSince", self.calmSince)("deadlySince", self.deadlySince)("safeSince", self.safeSince)(
            "lastPause", self.lastPause)("cooldowns", self.cooldowns)("boosted", self.boosted)("ceilingMB", self.ceilingMB)(
            "guestCeilingMB", self.guestCeilingMB)("limited", self.limited)("aiDevices", self.aiDevices)(
            "turnUDIDs", self.turnUDIDs)("turnDevices", self.turnDevices);
    }
};
