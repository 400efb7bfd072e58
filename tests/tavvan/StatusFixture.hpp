#pragma once
// A fresh status.json in the test's data directory, so that the queue admits by the
// slots a test chooses rather than by how busy the machine running the tests is.

#include "Platform/Clock.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

namespace tavvantest {

inline VantorSnapshot statusWithSlots(int slots) {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    snapshot.metrics.cpu.logicalCores = 8;
    snapshot.assessment.recommendedParallelJobs = slots;
    snapshot.assessment.admissionSlots = slots;
    snapshot.assessment.recommendedBuildThreads = 8;
    return snapshot;
}

inline void freshStatus(int slots) { VantorStore::saveStatus(statusWithSlots(slots)); }

}  // namespace tavvantest
