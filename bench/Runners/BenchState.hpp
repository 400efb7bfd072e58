#pragma once
// The data directory and XDG folders the runner benchmarks give this process and the
// tools it starts, and a queue that admits whatever this machine's load.

#include "GitWorkCopy.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <cstdlib>
#include <filesystem>

namespace benchrunner {

// The state folders, set once for this process and the programs it starts.
inline const std::filesystem::path& stateFolders(const GitWorkCopy& copy) {
    static std::filesystem::path base = [&] {
        std::filesystem::path b = copy.folder() / "state";
        for (const auto& [name, sub] : {std::pair{"TAVVAN_STORE_DIR", "store"}, std::pair{"XDG_DATA_HOME", "data"},
                                        std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
            std::filesystem::create_directories(b / sub);
            ::setenv(name, (b / sub).c_str(), 1);
        }
        return b;
    }();
    return base;
}

// An admission of four slots whatever this machine's load, and an empty queue.
inline void freshQueue() {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    snapshot.metrics.cpu.logicalCores = 8;
    snapshot.assessment.recommendedParallelJobs = 4;
    snapshot.assessment.admissionSlots = 4;
    snapshot.assessment.recommendedBuildThreads = 8;
    VantorStore::saveStatus(snapshot);
    std::filesystem::path dir = JobQueue::directory();
    std::error_code ignored;
    for (const auto& file : {JobQueue::queueURL(dir), JobQueue::runnersURL(dir)}) std::filesystem::remove(file, ignored);
}

}  // namespace benchrunner
