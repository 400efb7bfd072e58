#include "VantorCore/Queue/GuestJobs.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace GuestJobs {

namespace {

// Every job of the file, live or not, in file order.
std::vector<GuestJob> all(const fs::path& dataDirectory) {
    auto text = Files::read(url(dataDirectory));
    if (!text) return {};
    return Json::fromJson<std::vector<GuestJob>>(*text, Json::Form::queue).value_or(std::vector<GuestJob>{});
}

}  // namespace

fs::path url(const fs::path& dataDirectory) { return dataDirectory / "guest-jobs.json"; }

fs::path url() { return url(VantorStore::directory()); }

std::set<std::int32_t> pids() { return pids(VantorStore::directory()); }

std::set<std::int32_t> pids(const fs::path& dataDirectory) {
    std::set<std::int32_t> live;
    for (const GuestJob& job : all(dataDirectory)) {
        if (JobQueue::processAlive(job.pid)) live.insert(job.pid);
    }
    return live;
}

}  // namespace GuestJobs
