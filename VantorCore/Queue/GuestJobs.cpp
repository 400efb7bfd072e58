/*
 * Reads guest-jobs.json without taking its lock file. The text becomes a list in all, load drops
 * the jobs whose root process has ended, and pids and heldPids build their sets from what load
 * returns. Nothing here writes the list back, so an ended job stays in the file until a change
 * saves without it.
 */
#include "VantorCore/Queue/GuestJobs.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace GuestJobs {

std::uint64_t startTicks(std::int32_t pid) { return ProcessSignals::startTicks(pid).value_or(0); }

fs::path url(const fs::path& dataDirectory) { return dataDirectory / "guest-jobs.json"; }

fs::path url() { return url(VantorStore::directory()); }

std::vector<GuestJob> all() { return all(VantorStore::directory()); }

std::vector<GuestJob> all(const fs::path& dataDirectory) {
    auto text = Files::read(url(dataDirectory));
    if (!text) return {};
    return Json::fromJson<std::vector<GuestJob>>(*text, Json::Form::queue).value_or(std::vector<GuestJob>{});
}

std::vector<GuestJob> load() { return load(VantorStore::directory()); }

std::vector<GuestJob> load(const fs::path& dataDirectory) {
    std::vector<GuestJob> jobs = all(dataDirectory);
    std::erase_if(jobs, [](const GuestJob& job) { return !JobQueue::processAlive(job.pid); });
    return jobs;
}

std::set<std::int32_t> pids() { return pids(VantorStore::directory()); }

std::set<std::int32_t> pids(const fs::path& dataDirectory) {
    std::set<std::int32_t> roots;
    for (const GuestJob& job : load(dataDirectory)) roots.insert(job.pid);
    return roots;
}

std::set<std::int32_t> heldPids() { return heldPids(VantorStore::directory()); }

std::set<std::int32_t> heldPids(const fs::path& dataDirectory) {
    std::set<std::int32_t> held;
    for (const GuestJob& job : load(dataDirectory)) {
        // The recorded pids go in as they stand, with no look at their start times; stillHeld
        // makes that check. A running job has no list and adds nothing.
        if (job.paused) held.insert(job.paused->begin(), job.paused->end());
    }
    return held;
}

}  // namespace GuestJobs
