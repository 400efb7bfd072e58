#pragma once
// Jobs that paired machines run on this machine, recorded in guest-jobs.json so that
// every process can tell their processes apart from this machine's own work.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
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

// The path of guest-jobs.json in a data directory.
fs::path url(const fs::path& dataDirectory);
fs::path url();

// The root pids of the live guest jobs of the data directory; empty when there are
// none or the file is missing or does not decode whole.
std::set<std::int32_t> pids();
std::set<std::int32_t> pids(const fs::path& dataDirectory);

}  // namespace GuestJobs
