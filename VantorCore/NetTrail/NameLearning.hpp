#pragma once
// Learning which resolver hash stands for which public name: the collector looks the
// names of the public name list up itself while it collects the resolver lines that carry
// its own process id, and the dictionary made from both (NameDictionary::learn) lets the
// matcher name later lookups of other processes. Canary names tell whether the log delivers
// the collector's own lookups at all and whether the hash salt changed since the kept
// dictionary was learned.
//
// It reads no log and resolves nothing itself: the resolver lines come through `line()`
// from whatever source its owner runs, and the lookups, the pauses, the clock and the
// saving of a new dictionary are given as parameters. (No resolver on Linux logs queries
// with process ids, so the collector runs no source here: see `resolverLogAbsent`.)
//
// `line()` may be called from the source's thread while `loadNames` runs on another; the
// collected lines are kept under a lock of their own.

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/NameDictionary.hpp"
#include "VantorCore/NetTrail/NameMatcher.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NameLearning {
public:
    struct Environment {
        // The addresses of a host name as text (NetTrailLookups::addresses).
        std::function<std::vector<std::string>(const std::string& host)> lookup;
        std::function<void(double seconds)> sleep;
        std::function<Date()> now;
        // Writes a dictionary learned afresh (to nettrail/names.json).
        std::function<void(const NameDictionary&)> save;
        std::int32_t pid = 0;  // the collector's own process id
        std::string timeZone;  // for the resolver lines' time stamps
        std::string macBuild;  // NetTrailHealth::currentMacBuild
    };

    // The names state and the detail line that goes with it (none for ok).
    struct Outcome {
        NetTrailHealth::State names = NetTrailHealth::State::starting;
        std::optional<std::string> detail;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // A kept dictionary is relearned when it is this old.
    static constexpr double keepSeconds = 604800;

    NameLearning(NameMatcher& matcher, Environment environment);

    // One line of the resolver log: a lookup it records goes to the matcher, and while
    // learning a line of this process is kept.
    void line(std::string_view text);
    // Keeps the line when collecting and it holds "client pid: " followed by this
    // process's id and a space.
    void offer(std::string_view text);

    // Looks up each name in order (0.05 s apart), waits 2 s for the last lines, and makes
    // the dictionary of what was asked and what the log said meanwhile.
    NameDictionary learn(const std::vector<std::string>& names, const std::vector<std::string>& canaries);

    // From the public name list's text (none: missing or unreadable): probes the canaries,
    // keeps the matcher's dictionary or learns a new one (saved and given to the matcher),
    // and says what the names state is.
    Outcome loadNames(const std::optional<std::string>& listText);

    // The state after learning: degraded without a canary line or with fewer than half of
    // the listed names learned, else ok.
    static Outcome namesResult(const NameDictionary& probe, std::size_t learned, std::size_t listed);

    // The outcome in the health record; a detail line is added once.
    static void apply(const Outcome& outcome, NetTrailHealth& health);
    // The log source: started (its "log stream" lines go; an unavailable state starts
    // again), could not start (unavailable), ended (degraded).
    static void logStreamStarted(NetTrailHealth& health);
    static void logStreamFailed(NetTrailHealth& health);
    static void logStreamEnded(NetTrailHealth& health);
    // No resolver on this system logs queries with process ids: names stay unavailable.
    static void resolverLogAbsent(NetTrailHealth& health);

private:
    NameMatcher& matcher_;
    Environment environment_;
    std::mutex lock_;  // guards lines_ and collecting_
    std::vector<std::string> lines_;
    bool collecting_ = false;
};
