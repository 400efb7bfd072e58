#include "TermCore/Runners/LenderLoad.hpp"

#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

namespace LenderLoad {

namespace {

// A status older than this tells nothing of the machine now.
constexpr double statusAge = 60.0;

}  // namespace

void fromStatus(LendInputs& inputs, const std::optional<VantorSnapshot>& status, const std::set<std::int32_t>& guestTree) {
    inputs.otherCPUPercent = 0;
    inputs.memoryPressure = MemoryPressureLevel::normal;
    if (!status) return;
    std::set<std::int32_t> counted;
    double sum = 0;
    for (const auto* list : {&status->aiTasks, &status->processes}) {
        for (const ProcessSample& p : *list) {
            if (guestTree.contains(p.pid) || p.category == ProcessCategory::system || !counted.insert(p.pid).second)
                continue;
            sum += p.cpuPercent;
        }
    }
    inputs.otherCPUPercent = sum / std::max(1, status->metrics.cpu.logicalCores);
    const std::string& pressure = status->metrics.memory.pressure;
    if (pressure == "critical") inputs.memoryPressure = MemoryPressureLevel::critical;
    else if (pressure == "warning") inputs.memoryPressure = MemoryPressureLevel::warning;
}

void add(LendInputs& inputs, Date now) { add(inputs, VantorStore::directory(), now); }

void add(LendInputs& inputs, const std::filesystem::path& dataDirectory, Date now) {
    const std::set<std::int32_t> guests = GuestJobs::pids(dataDirectory);
    const std::set<std::int32_t> guestTree = guests.empty() ? guests : GuestJobs::trees(guests, JobQueue::parentTable());
    fromStatus(inputs, VantorStore::cachedStatus(statusAge, dataDirectory / "status.json", now), guestTree);
    inputs.ownQueueBusy = JobQueue::ownWorkBusy(JobQueue::current(now, dataDirectory), guests);
}

}  // namespace LenderLoad
