#pragma once
// The process sets one guard step works on, derived from the sample of that step: which
// processes are AI work, which belong to running queued jobs, and which simulator
// processes count with them. Used by the step only.

#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct GuardStepScene {
    std::set<std::int32_t> live;                 // every sampled pid
    std::vector<ProcessSample> aiTasks;          // in sample order
    std::set<std::int32_t> guestRoots;
    std::map<std::int32_t, std::int32_t> guestOf;   // pid in a guest job's tree: the job's root
    std::set<std::int32_t> jobHolders;           // running jobs that are not guests'
    std::set<std::int32_t> jobSimulatorPids;     // the simulator processes of those jobs
    std::set<std::int32_t> jobSimulatorRoots;    // their launchd_sim processes
    std::map<std::int32_t, std::string> deviceNames;  // launchd_sim pid of AI work: its device
    std::vector<ProcessSample> candidates;       // AI tasks, then their simulator processes
    std::vector<ProcessSample> eligible;         // candidates that are not our own
    std::set<std::int32_t> eligiblePids;
    std::set<std::int32_t> protectedPids;        // running jobs' trees and their simulators
};

// Derives the sets from the sample. With `simulators` and `enabled` both on, updates the
// record's simulator bookkeeping (`aiDevices`, `turnUDIDs`, `turnDevices`); otherwise
// clears it.
GuardStepScene guardStepScene(OverloadGuard& record, const std::vector<ProcessSample>& tasks, bool enabled,
                              bool simulators, const std::map<std::string, std::string>& deviceNames,
                              const std::set<std::int32_t>& running,
                              const std::optional<std::set<std::int32_t>>& guests);
