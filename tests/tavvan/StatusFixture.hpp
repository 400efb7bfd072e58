#pragma once
// A fresh status.json for the queue tests of the tool.

#include "Platform/Clock.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

namespace tavvantest {

// A fresh status.json that lets one job run at a time.
inline void oneSlot() {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    snapshot.metrics.cpu.logicalCores = 8;
    snapshot.assessment.recommendedParallelJobs = 1;
    snapshot.assessment.admissionSlots = 1;
    snapshot.assessment.recommendedBuildThreads = 8;
    VantorStore::saveStatus(snapshot);
}

}  // namespace tavvantest
