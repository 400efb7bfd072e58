// The guard's selection over one reading of a busy process table: 2000 samples, a fifth
// of them AI work in trees a few levels deep, every operation the step runs per tick.

#include "VantorCore/Guard/GuardSelection.hpp"

#include <benchmark/benchmark.h>

namespace {

std::vector<ProcessSample> busyTable(int count) {
    std::vector<ProcessSample> readings;
    readings.reserve(count);
    for (int i = 0; i < count; ++i) {
        ProcessSample s;
        s.pid = 1000 + i;
        // Every fifth process starts a tree; the four after it hang below it in a chain.
        s.ppid = i % 5 == 0 ? 1 : s.pid - 1;
        s.name = i % 5 == 0 ? "claude" : "node";
        s.path = "/usr/bin/" + s.name;
        s.memoryBytes = static_cast<std::uint64_t>(50 + (i * 7919) % 400) << 20;
        s.category = i % 5 == 0 || i % 25 < 10 ? ProcessCategory::aiTask : ProcessCategory::userApp;
        readings.push_back(std::move(s));
    }
    return readings;
}

void BM_GuardSelectionTick(benchmark::State& state) {
    const std::vector<ProcessSample> readings = busyTable(static_cast<int>(state.range(0)));
    const std::set<std::int32_t> running{1000, 1500, 1900};
    const std::set<std::int32_t> guests{1200, 1700};
    std::set<std::int32_t> demoted;
    std::map<std::int32_t, Date> demotedAt;
    const Date start = Clock::now();
    for (std::size_t i = 0; i < readings.size(); i += 3) {
        demoted.insert(readings[i].pid);
        demotedAt[readings[i].pid] = start + std::chrono::seconds(i % 97);
    }
    for (auto _ : state) {
        std::vector<ProcessSample> tasks = GuardSelection::withoutOwn(GuardSelection::aiTasks(readings));
        benchmark::DoNotOptimize(GuardSelection::trees(running, readings));
        benchmark::DoNotOptimize(GuardSelection::guestOwners(guests, readings));
        benchmark::DoNotOptimize(GuardSelection::pauseCandidate(tasks, running));
        benchmark::DoNotOptimize(GuardSelection::releaseGroup(tasks, demoted, demotedAt));
    }
}
BENCHMARK(BM_GuardSelectionTick)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
