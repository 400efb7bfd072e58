#pragma once
// Jobs that paired machines run on this machine, recorded in guest-jobs.json so that
// every process can tell their processes apart from this machine's own work.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One recorded guest job.
struct GuestJob {
    std::int32_t pid = 0;  // the job's root process
    std::string host;      // the paired machine that sent it
    std::string label;
    Date started{};
    std::optional<std::string> repoKey;
    // The current pause; all four absent while the job runs.
    std::optional<std::vector<std::int32_t>> paused;
    std::optional<Date> pausedSince;
    std::optional<std::string> pausedReason;
    std::optional<std::vector<std::uint64_t>> pausedStarts;

    bool operator==(const GuestJob&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("host", self.host)("label", self.label)("started", self.started)("repoKey", self.repoKey)(
            "paused", self.paused)("pausedSince", self.pausedSince)("pausedReason", self.pausedReason)(
            "pausedStarts", self.pausedStarts);
    }
};

namespace GuestJobs {

namespace fs = std::filesystem;

// The start of a process as a caller's probe reads it; 0 when it cannot be read.
using StartTime = std::function<std::uint64_t(std::int32_t)>;

// The probe the system passes: the raw start ticks of the process (field 22 of its stat
// file), which do not move when the clock is set; 0 when it is gone or a zombie.
std::uint64_t startTicks(std::int32_t pid);

// The path of guest-jobs.json in a data directory.
fs::path url(const fs::path& dataDirectory);
fs::path url();

// Reading. A missing, unreadable or undecodable file reads as no jobs. A job is live
// while its root process exists (JobQueue::processAlive).

// The live jobs, in file order.
std::vector<GuestJob> load();
std::vector<GuestJob> load(const fs::path& dataDirectory);

// Every job of the file, live or not, in file order.
std::vector<GuestJob> all();
std::vector<GuestJob> all(const fs::path& dataDirectory);

// The root pids of the live jobs.
std::set<std::int32_t> pids();
std::set<std::int32_t> pids(const fs::path& dataDirectory);

// The pids stopped for the current pauses of the live jobs.
std::set<std::int32_t> heldPids();
std::set<std::int32_t> heldPids(const fs::path& dataDirectory);

// Changes. Each one holds guest-jobs.json.lock from before its read to after its write,
// so changes from several threads or processes never lose each other's entries. A file
// that exists but cannot be read or decoded is set aside first ("guest-jobs.json.bad-
// <time>", logged); when that fails the change is dropped rather than overwrite it.
// An empty list removes the file. Failures are not reported: the old file stays.

// Saves the live jobs less any with the same pid, and `job` appended at the end.
void add(const GuestJob& job);
void add(const GuestJob& job, const fs::path& dataDirectory);

// Saves the live jobs less those with root `pid`.
void remove(std::int32_t pid);
void remove(std::int32_t pid, const fs::path& dataDirectory);

// Saves every job of the file, live or not, whose root is not in `pids`.
void remove(const std::set<std::int32_t>& pids);
void remove(const std::set<std::int32_t>& pids, const fs::path& dataDirectory);

// Marks the pause (a non-empty `pids`) or the resume (none or empty) of the live job
// with root `pid`, and saves the live jobs. A pause that follows a pause keeps its start
// instant and the start times recorded for pids that stay stopped; `startTime` is asked
// only for newly stopped pids.
void setPaused(std::int32_t pid, const std::optional<std::vector<std::int32_t>>& pids,
               const std::optional<std::string>& reason, Date now, const StartTime& startTime = startTicks);
void setPaused(std::int32_t pid, const std::optional<std::vector<std::int32_t>>& pids,
               const std::optional<std::string>& reason, Date now, const StartTime& startTime,
               const fs::path& dataDirectory);

// Pure functions.

// The stopped pids of `jobs` that are still the processes that were stopped: 2 or
// above, with a recorded start time that is not 0 and that `startTime` gives again now.
// Only these may be continued or killed. Job after job, in list order.
std::vector<std::int32_t> stillHeld(const std::vector<GuestJob>& jobs, const StartTime& startTime = startTicks);

// The roots (also those missing from the table) and every descendant reachable through
// the parent table; empty when there are no roots.
std::set<std::int32_t> trees(const std::set<std::int32_t>& roots, const JobQueue::ParentTable& parents);

}  // namespace GuestJobs
