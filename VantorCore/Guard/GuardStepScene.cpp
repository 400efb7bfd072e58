/*
 * Turns one sample of processes into the pid sets that the phases of a guard step share. AI tasks
 * come first, and running jobs are split into guests and the rest. With simulators counted, the
 * devices stored in the record by the previous step seed the search, and what is found replaces
 * them for the next step. Eligible and protected pids are derived last, because they depend on the
 * simulator processes gathered before. The record is changed only in its simulator bookkeeping.
 */
#include "VantorCore/Guard/GuardStepScene.hpp"

#include "VantorCore/Guard/GuardSelection.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"

#include <algorithm>

namespace {

// Keeps the order of the sample; a pid that was not sampled yields nothing.
std::vector<ProcessSample> samplesOf(const std::set<std::int32_t>& pids, const std::vector<ProcessSample>& tasks) {
    std::vector<ProcessSample> found;
    for (const ProcessSample& sample : tasks) {
        if (pids.count(sample.pid)) found.push_back(sample);
    }
    return found;
}

// Which devices each running job's tree uses, starting from the devices recorded for it.
void attributeJobDevices(OverloadGuard& record, GuardStepScene& scene, const std::vector<ProcessSample>& tasks,
                         const std::map<std::string, std::string>& deviceNames) {
    std::map<std::int32_t, std::vector<std::string>> jobDevices;
    std::map<std::int32_t, std::vector<std::int32_t>> jobServices;
    for (std::int32_t holder : scene.jobHolders) {
        std::set<std::string> known;
        if (record.turnUDIDs) {
            auto recorded = record.turnUDIDs->find(holder);
            if (recorded != record.turnUDIDs->end()) known.insert(recorded->second.begin(), recorded->second.end());
        }
        const std::vector<ProcessSample> tree = samplesOf(GuardSelection::trees({holder}, tasks), tasks);
        const auto used = SimulatorDevices::simulatorDevices(tasks, tree, known, deviceNames);
        // A holder without devices gets no entry in either map, so what was recorded for it
        // earlier is dropped below.
        if (used.devices.empty()) continue;
        jobDevices[holder] = std::vector<std::string>(used.devices.begin(), used.devices.end());
        std::vector<std::int32_t>& services = jobServices[holder];
        for (const auto& [service, name] : used.names) {
            services.push_back(service);
            scene.jobSimulatorRoots.insert(service);
        }
        std::sort(services.begin(), services.end());
        for (const ProcessSample& process : used.processes) scene.jobSimulatorPids.insert(process.pid);
    }
    // Absent rather than empty matters: hasState() tests only whether turnDevices is present, so
    // an empty map would keep guard.json on disk.
    record.turnUDIDs = jobDevices.empty() ? std::nullopt : std::optional(std::move(jobDevices));
    record.turnDevices = jobServices.empty() ? std::nullopt : std::optional(std::move(jobServices));
}

}  // namespace

GuardStepScene guardStepScene(OverloadGuard& record, const std::vector<ProcessSample>& tasks, bool enabled,
                              bool simulators, const std::map<std::string, std::string>& deviceNames,
                              const std::set<std::int32_t>& running,
                              const std::optional<std::set<std::int32_t>>& guests) {
    GuardStepScene scene;
    for (const ProcessSample& sample : tasks) scene.live.insert(sample.pid);
    scene.aiTasks = GuardSelection::aiTasks(tasks);
    // A set that is present but empty means no guests; only an absent one falls back to GuestJobs.
    scene.guestRoots = guests ? *guests : GuestJobs::pids();
    // set_difference needs both ranges sorted, which std::set guarantees. Running {10, 20} with
    // guest roots {20} leaves {10}.
    std::set_difference(running.begin(), running.end(), scene.guestRoots.begin(), scene.guestRoots.end(),
                        std::inserter(scene.jobHolders, scene.jobHolders.end()));

    scene.candidates = scene.aiTasks;
    if (simulators && enabled) {
        if (!scene.jobHolders.empty()) {
            attributeJobDevices(record, scene, tasks, deviceNames);
        } else {
            // No job is left to own a device, so entries of ended jobs must not linger.
            record.turnUDIDs.reset();
            record.turnDevices.reset();
        }
        const auto used = SimulatorDevices::simulatorDevices(tasks, scene.aiTasks, record.aiDevices, deviceNames);
        record.aiDevices = std::set<std::string>(used.devices.begin(), used.devices.end());
        // Seeded with the AI tasks, so a simulator process already among them does not become a
        // candidate twice.
        std::set<std::int32_t> counted;
        for (const ProcessSample& task : scene.aiTasks) counted.insert(task.pid);
        for (const ProcessSample& process : used.processes) {
            if (counted.insert(process.pid).second) scene.candidates.push_back(process);
        }
        scene.deviceNames = std::map<std::int32_t, std::string>(used.names.begin(), used.names.end());
    } else {
        record.turnUDIDs.reset();
        record.turnDevices.reset();
        record.aiDevices.clear();
    }

    // Only the eligible sets leave out our own processes; aiTasks and candidates still hold them.
    // Protected pids are not removed here, so the two sets may overlap.
    for (const ProcessSample& candidate : scene.candidates) {
        if (GuardSelection::isOwnProcess(candidate)) continue;
        scene.eligible.push_back(candidate);
        scene.eligiblePids.insert(candidate.pid);
    }
    scene.guestOf = GuardSelection::guestOwners(scene.guestRoots, tasks);
    // Built from jobHolders, so being a guest root earns no protection by itself.
    scene.protectedPids = GuardSelection::trees(scene.jobHolders, tasks);
    scene.protectedPids.insert(scene.jobSimulatorPids.begin(), scene.jobSimulatorPids.end());
    return scene;
}
