#pragma once
// The load trace as it is handed to views and paired devices: runs with their level as
// a word, and the dates jobs started.

#include "Platform/Clock.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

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

        friend bool operator==(const Run& a, const Run& b) { return Json::sameRecord(a, b); }

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("start", self.start)("end", self.end)("level", self.level)("reason", self.reason)(
                "reasonRu", self.reasonRu)("reasonHe", self.reasonHe);
        }
    };

    std::vector<Run> runs;  // oldest first
    std::vector<Date> jobStarts;

    RemoteTrace() = default;
    // Each run with its dates, level word and reasons; each job start as its date.
    explicit RemoteTrace(const LoadTrace& loadTrace);

    // A fixed trace of two hours before `now` for showing where no real one is at hand:
    // the last run at `level` up to now, or, for "ok", a busy spell and a calm end.
    static RemoteTrace sample(Date now, const std::string& level);

    friend bool operator==(const RemoteTrace& a, const RemoteTrace& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("runs", self.runs)("jobStarts", self.jobStarts);
    }
};

// The level of one of the four words, matched exactly; none for any other word.
inline std::optional<LoadLevel> parseLoadLevel(std::string_view word) { return loadLevel(word); }

// The start of the last stretch of runs at the last run's level, walking back from the
// last run while the level word stays the same; none without runs.
std::optional<Date> currentLevelSince(const RemoteTrace& trace);
