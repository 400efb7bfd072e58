// One full reading pass of the machine — system metrics, the process table, sensors and
// the classification of every process — with 200, 1000 and 3000 extra sleeping
// processes, side by side with `top -b -n 1`, which reads the same /proc files.
// Wall time is the iteration time; "cpu_ms" is the CPU time of the whole bench process
// (the detail workers included) per pass, "us_per_proc" the wall time per process.

#include "Platform/Bounded.hpp"
#include "Sleepers.hpp"
#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Readings/Sensors.hpp"
#include "VantorCore/Readings/SensorCounters.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void readingPass(SystemReading& previous, SensorCounters& counters, const VantorConfig& config, size_t& processes) {
    SystemReading reading = SystemReading::now();
    benchmark::DoNotOptimize(SystemMetrics::between(previous, reading));
    previous = reading;
    ProcessMap table = ProcessTable::read(2.0);
    SensorCounters now = SensorCounters::now();
    benchmark::DoNotOptimize(Sensors::read(counters, now));
    counters = now;
    Classifier classifier(config, table, ::getpid(), {});
    for (const auto& [pid, r] : table) benchmark::DoNotOptimize(classifier.classify(r));
    processes = table.size();
}

void BM_ReadingPass(benchmark::State& state) {
    Sleepers sleepers(static_cast<int>(state.range(0)));
    VantorConfig config = VantorConfig::defaults();
    SystemReading previous = SystemReading::now();
    SensorCounters counters = SensorCounters::now();
    size_t processes = 0;
    readingPass(previous, counters, config, processes);  // fills the per-process caches, as a running sampler has
    double cpuBefore = processCpuSeconds();
    auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) readingPass(previous, counters, config, processes);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    double cpu = processCpuSeconds() - cpuBefore;
    double passes = static_cast<double>(state.iterations());
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["cpu_ms"] = cpu * 1000 / passes;
    state.counters["cpu_pct_at_3s"] = cpu / passes / 3.0 * 100;
    state.counters["us_per_proc"] = wall / passes / static_cast<double>(processes) * 1e6;
    state.counters["cpu_us_per_proc"] = cpu / passes / static_cast<double>(processes) * 1e6;
}
BENCHMARK(BM_ReadingPass)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same machine read by procps' top in batch mode (its own process, so its CPU time
// shows as wall time here).
void BM_TopBatch(benchmark::State& state) {
    Sleepers sleepers(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bounded::Result r = Bounded::run("/usr/bin/top", {"-b", "-n", "1"}, 30);
        if (r.status != 0) state.SkipWithError("top did not run");
    }
}
BENCHMARK(BM_TopBatch)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The pass's parts alone, at 1000 extra processes.
void BM_PassPart(benchmark::State& state) {
    Sleepers sleepers(1000);
    VantorConfig config = VantorConfig::defaults();
    ProcessMap table = ProcessTable::read(2.0);
    Classifier classifier(config, table, ::getpid(), {});
    SensorCounters counters = SensorCounters::now();
    double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(SystemReading::now()); break;
        case 1: benchmark::DoNotOptimize(ProcessTable::read(2.0)); break;
        case 2: benchmark::DoNotOptimize(Sensors::read(counters, SensorCounters::now())); break;
        case 3: benchmark::DoNotOptimize(Classifier(config, table, ::getpid(), {})); break;
        case 4:
            for (const auto& [pid, r] : table) benchmark::DoNotOptimize(classifier.classify(r));
            break;
        }
    }
    state.counters["cpu_ms"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(state.iterations());
    static const char* names[] = {"system reading", "process table", "sensors", "classifier setup", "classify all"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_PassPart)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
