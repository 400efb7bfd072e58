#pragma once
// The load trace as it is handed to views and paired devices: runs with their level as
// a word, and the dates jobs started.

#include "Platform/Clock.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LoadTrace;

struct RemoteTrace {
    struct Run {
        Date start;
        Date end;
        std::string level;  // "ok", "busy", "overloaded" or "critical"
        std::optional<std::string> reason;
        std::optional<std::string> reasonRu;
        std::optional<std::string> reasonHe;

        friend bool operator==(const Run&, const Run&) = default;
    };

    std::vector<Run> runs;  // oldest first
    std::vector<Date> jobStarts;

    RemoteTrace() = default;
    // Each run with its dates, level word and reasons; each job start as its date.
    explicit RemoteTrace(const LoadTrace& loadTrace);

    friend bool operator==(const RemoteTrace&, const RemoteTrace&) = default;
};

// The level of one of the four words, matched exactly; none for any other word.
inline std::optional<LoadLevel> parseLoadLevel(std::string_view word) { return loadLevel(word); }

// The start of the last stretch of runs at the last run's level, walking back from the
// last run while the level word stays the same; none without runs.
std::optional<Date> currentLevelSince(const RemoteTrace& trace);
