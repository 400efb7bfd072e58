// A cold attribution (a fresh cache) of this benchmark's own process over /proc, walking
// all its ancestors, beside `ps -o args= -p PID` for the same process.

#include "ProgramRun.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace trailAttributionBench {

namespace {

void BM_TrailAttributionCold(benchmark::State& state) {
    const VantorConfig& config = VantorConfig::defaults();
    const std::int32_t pid = ::getpid();
    for (auto _ : state) {
        NetTrailAttribution attribution(config.agentCommands, config.agentArgumentMarkers,
                                        NetTrailProcesses::readers());
        benchmark::DoNotOptimize(attribution.session(pid, true));
    }
}
BENCHMARK(BM_TrailAttributionCold)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PsArgumentsOfOneProcess(benchmark::State& state) {
    const std::string pid = std::to_string(::getpid());
    for (auto _ : state) benchtools::runProgram({"/bin/ps", "-o", "args=", "-p", pid});
}
BENCHMARK(BM_PsArgumentsOfOneProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace trailAttributionBench
