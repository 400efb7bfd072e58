#include "TermCore/Runners/LenderLoad.hpp"
#include "TermCore/Runners/RunnerHost.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Lending/LendRule.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace lenderLoadTest {
namespace {

ProcessSample sample(std::int32_t pid, double cpu, ProcessCategory category = ProcessCategory::userApp) {
    ProcessSample p;
    p.pid = pid;
    p.cpuPercent = cpu;
    p.category = category;
    return p;
}

VantorSnapshot status(int cores, std::string pressure, std::vector<ProcessSample> ai, std::vector<ProcessSample> busiest) {
    VantorSnapshot s;
    s.metrics.cpu.logicalCores = cores;
    s.metrics.memory.pressure = std::move(pressure);
    s.aiTasks = std::move(ai);
    s.processes = std::move(busiest);
    return s;
}

// The machine's own work decides whether it lends: its programs' CPU over all its cores,
// the guests' processes and system processes left out, each process counted once.
TEST(LenderLoad, TheMachinesOwnCPUAndMemoryPressureComeFromItsStatus) {
    struct Case {
        const char* name;
        std::optional<VantorSnapshot> status;
        std::set<std::int32_t> guestTree;
        double cpu;
        MemoryPressureLevel pressure;
    };
    const std::vector<Case> cases = {
        {"no status", std::nullopt, {}, 0, MemoryPressureLevel::normal},
        {"over the cores", status(4, "normal", {sample(10, 100)}, {sample(11, 60), sample(12, 40)}), {}, 50,
         MemoryPressureLevel::normal},
        {"an AI task also among the busiest counts once", status(2, "normal", {sample(10, 80)}, {sample(10, 80)}), {}, 40,
         MemoryPressureLevel::normal},
        {"guests and system left out",
         status(1, "normal", {sample(20, 90)}, {sample(21, 70), sample(30, 50, ProcessCategory::system), sample(31, 10)}),
         {20, 21}, 10, MemoryPressureLevel::normal},
        {"no cores known counts one", status(0, "warning", {}, {sample(11, 30)}), {}, 30, MemoryPressureLevel::warning},
        {"critical", status(8, "critical", {}, {}), {}, 0, MemoryPressureLevel::critical},
        {"an unknown word is normal", status(8, "unknown", {}, {}), {}, 0, MemoryPressureLevel::normal},
    };
    for (const Case& c : cases) {
        LendInputs in;
        in.memoryPressure = MemoryPressureLevel::critical;
        in.otherCPUPercent = 99;
        LenderLoad::fromStatus(in, c.status, c.guestTree);
        EXPECT_DOUBLE_EQ(in.otherCPUPercent, c.cpu) << c.name;
        EXPECT_EQ(in.memoryPressure, c.pressure) << c.name;
    }
}

// What the lending machine offers and decides on: a busy machine, or one whose own queue
// holds a job, does not lend; a status of more than a minute ago is not taken for the
// machine now.
TEST(LenderLoad, TheLendersInputsCarryItsOwnCPUAndQueuedWork) {
    const std::filesystem::path store = VantorStore::directory();
    const RunnerHost::Seams seams = RunnerHost::Seams::system("/nonexistent/tavvan");
    VantorSnapshot busy = status(2, "warning", {}, {sample(40, 90)});
    busy.metrics.timestamp = Clock::now();
    VantorStore::saveStatus(busy);
    LendInputs in = seams.lendInputs();
    EXPECT_DOUBLE_EQ(in.otherCPUPercent, 45);
    EXPECT_EQ(in.memoryPressure, MemoryPressureLevel::warning);
    EXPECT_FALSE(in.ownQueueBusy);
    in.idleThresholdMinutes = 0;  // the owner counts as away
    in.onAC = in.lidOpen = true;
    in.displayAssertion = false;
    in.thermal = Thermal::nominal;
    in.memoryPressure = MemoryPressureLevel::normal;
    EXPECT_EQ(LendRule::state(in).reason, LendReason::busy);

    busy.metrics.timestamp = Clock::now() - std::chrono::seconds(61);
    VantorStore::saveStatus(busy);
    EXPECT_DOUBLE_EQ(seams.lendInputs().otherCPUPercent, 0);

    const Date now = Clock::now();
    QueueTicket own;
    own.id = "0D3C6E43-8F7B-4B51-9C1D-6D0A9B1E2F31";
    own.holder = static_cast<std::int32_t>(::getpid());
    own.label = "build";
    own.state = QueueTicket::State::running;
    own.created = own.seen = now;
    own.started = now;
    std::optional<std::string> text = Json::toJson(std::vector<QueueTicket>{own}, Json::Form::queue);
    ASSERT_TRUE(text);
    std::ofstream(JobQueue::queueURL(store)) << *text;
    EXPECT_TRUE(seams.lendInputs().ownQueueBusy);

    // The same ticket held by a guest job's run is no work of this machine's own.
    GuestJob guest;
    guest.pid = own.holder;
    guest.host = "Office";
    guest.label = "build";
    guest.started = now;
    GuestJobs::add(guest);
    EXPECT_FALSE(seams.lendInputs().ownQueueBusy);
}

}  // namespace
}  // namespace lenderLoadTest
