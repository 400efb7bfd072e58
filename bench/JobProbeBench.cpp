// The job watcher's look round samples the job's tree every few seconds, and the agent
// hook asks whether a command uses simulators before every tool call.

#include "VantorCore/Queue/JobProbe.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

void BM_JobProbeSample(benchmark::State& state) {
    const JobProbe::HeldSources sources{"/nonexistent", [] { return std::set<std::int32_t>{}; }};
    for (auto _ : state) {
        benchmark::DoNotOptimize(JobProbe::sample(::getpid(), {}, std::nullopt, sources));
    }
}
BENCHMARK(BM_JobProbeSample)->Unit(benchmark::kMillisecond);

void BM_SimulatorUseInCommand(benchmark::State& state) {
    const std::vector<std::string> command{"xcodebuild", "-workspace", "App.xcworkspace", "-scheme", "App",
                                           "-configuration", "Debug", "build", "CODE_SIGNING_ALLOWED=NO"};
    for (auto _ : state) benchmark::DoNotOptimize(SimulatorUse::inCommand(command));
}
BENCHMARK(BM_SimulatorUseInCommand)->Unit(benchmark::kMicrosecond);

void BM_SimulatorUseDevices(benchmark::State& state) {
    std::map<std::string, std::string> names;
    for (int i = 0; i < 60; ++i) names["0A1B2C3D-4E5F-6789-ABCD-" + std::to_string(100000000000 + i)] = "Device " + std::to_string(i);
    const std::vector<std::string> arguments{"xcodebuild", "test", "-destination", "platform=iOS Simulator,name=Device 7",
                                             "-derivedDataPath", "/tmp/dd", "-only-testing:AppTests"};
    for (auto _ : state) benchmark::DoNotOptimize(SimulatorUse::devices(arguments, names));
}
BENCHMARK(BM_SimulatorUseDevices)->Unit(benchmark::kMicrosecond);

}  // namespace
