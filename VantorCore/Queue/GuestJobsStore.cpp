// Changes of guest-jobs.json: each one reads the file, changes the list and writes it
// back whole while it holds the lock file beside it.

#include "VantorCore/Queue/GuestJobs.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <map>

namespace GuestJobs {

namespace {

using Jobs = std::vector<GuestJob>;

fs::path lockFileFor(const fs::path& file) { return fs::path(file.string() + ".lock"); }

void dropEnded(Jobs& jobs) {
    std::erase_if(jobs, [](const GuestJob& job) { return !JobQueue::processAlive(job.pid); });
}

// Every job of the file, for a change. A file that exists but cannot be read or decoded
// is set aside first, so the write that follows does not destroy it; absent when even
// that failed, and the change must then leave the file alone.
std::optional<Jobs> readForChange(const fs::path& file) {
    std::optional<std::string> text = Files::read(file);
    if (!text && !Files::exists(file)) return Jobs{};
    if (text) {
        if (auto jobs = Json::fromJson<Jobs>(*text, Json::Form::queue)) return jobs;
    }
    if (!VantorStore::setAside(file)) return std::nullopt;
    return Jobs{};
}

// An empty list removes the file; any other is written whole and atomically. Errors
// are dropped: the old file stays and is read again next time.
void save(const Jobs& jobs, const fs::path& file) {
    if (jobs.empty()) {
        Files::remove(file);
        return;
    }
    std::optional<std::string> bytes = Json::toJson(jobs, Json::Form::queue);
    if (bytes) VantorStore::writeDocumentBytes(file, *bytes);
}

// One read-change-write of the data directory's guest-jobs.json under its lock file.
// The lock orders the threads of one process too: each change opens its own descriptor.
void change(const fs::path& dataDirectory, const std::function<void(Jobs&)>& edit) {
    const fs::path file = url(dataDirectory);
    try {
        Files::FileLock lock = Files::FileLock::acquire(lockFileFor(file));
        std::optional<Jobs> jobs = readForChange(file);
        if (!jobs) return;
        edit(*jobs);
        save(*jobs, file);
    } catch (const Files::FileError&) {
        // No lock file can be made beside the list, so the list cannot be written either.
    }
}

// A pause of `job` that stops `stopped`. Start times already recorded for pids that stay
// stopped are kept (the first one when a pid was listed twice); only new pids are probed.
void markPause(GuestJob& job, const std::vector<std::int32_t>& stopped, const std::optional<std::string>& reason,
               Date now, const StartTime& startTime) {
    std::map<std::int32_t, std::uint64_t> recorded;
    if (job.paused && job.pausedStarts) {
        const std::size_t count = std::min(job.paused->size(), job.pausedStarts->size());
        for (std::size_t i = 0; i < count; ++i) recorded.emplace((*job.paused)[i], (*job.pausedStarts)[i]);
    }
    std::vector<std::uint64_t> starts;
    starts.reserve(stopped.size());
    for (std::int32_t pid : stopped) {
        auto known = recorded.find(pid);
        starts.push_back(known != recorded.end() ? known->second : startTime(pid));
    }
    job.paused = stopped;
    job.pausedStarts = std::move(starts);
    if (!job.pausedSince) job.pausedSince = now;
    job.pausedReason = reason;
}

void markResume(GuestJob& job) {
    job.paused.reset();
    job.pausedStarts.reset();
    job.pausedSince.reset();
    job.pausedReason.reset();
}

}  // namespace

void add(const GuestJob& job) { add(job, VantorStore::directory()); }

void add(const GuestJob& job, const fs::path& dataDirectory) {
    change(dataDirectory, [&](Jobs& jobs) {
        dropEnded(jobs);
        std::erase_if(jobs, [&](const GuestJob& old) { return old.pid == job.pid; });
        jobs.push_back(job);
    });
}

void remove(std::int32_t pid) { remove(pid, VantorStore::directory()); }

void remove(std::int32_t pid, const fs::path& dataDirectory) {
    change(dataDirectory, [&](Jobs& jobs) {
        dropEnded(jobs);
        std::erase_if(jobs, [&](const GuestJob& old) { return old.pid == pid; });
    });
}

void remove(const std::set<std::int32_t>& pids) { remove(pids, VantorStore::directory()); }

void remove(const std::set<std::int32_t>& pids, const fs::path& dataDirectory) {
    change(dataDirectory,
           [&](Jobs& jobs) { std::erase_if(jobs, [&](const GuestJob& old) { return pids.contains(old.pid); }); });
}

void setPaused(std::int32_t pid, const std::optional<std::vector<std::int32_t>>& pids,
               const std::optional<std::string>& reason, Date now, const StartTime& startTime) {
    setPaused(pid, pids, reason, now, startTime, VantorStore::directory());
}

void setPaused(std::int32_t pid, const std::optional<std::vector<std::int32_t>>& pids,
               const std::optional<std::string>& reason, Date now, const StartTime& startTime,
               const fs::path& dataDirectory) {
    change(dataDirectory, [&](Jobs& jobs) {
        dropEnded(jobs);
        for (GuestJob& job : jobs) {
            if (job.pid != pid) continue;
            if (pids && !pids->empty()) {
                markPause(job, *pids, reason, now, startTime);
            } else {
                markResume(job);
            }
        }
    });
}

}  // namespace GuestJobs
