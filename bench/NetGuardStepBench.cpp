// The links the internet guard chooses between, read from the kernel's tables, beside
// running `ip -j link show` and `ip -j route show`, which a reading of the links by
// programs would need (target: within three tenths of the pair). And what the guard's
// runner costs every second while nothing is due: one step with two links known (one of
// them metered, so its counters are read), no probe and no change, beside the same pair
// (target: within a hundredth). Steps one second apart include the status file's renewal
// every tenth step; steps a millisecond apart show the step alone. The CPU column of the
// steps and of the reading is the whole process's (the runner's queue included); the
// pair's `children_cpu_us` is what the two programs themselves spent.

#include "ProgramRun.hpp"
#include "VantorCore/NetGuard/NetGuardLinks.hpp"
#include "VantorCore/NetGuard/NetGuardRunner.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

namespace netGuardStepBench {
namespace {

void idleSteps(benchmark::State& state, double apart) {
    char pattern[] = "/tmp/netguard-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = pattern;
    auto now = std::make_shared<double>(10000);
    NetGuardEnvironment env;
    env.services = [] {
        return std::vector<NetGuardService>{{"mac:1", "ISP one", "eth0", true, false}, {"mac:2", "ISP two", "wlan0", true, true}};
    };
    env.check = [](const std::string&, bool) { return NetGuardResult::ok; };
    env.rank = [](const std::vector<std::string>&, std::function<void(bool)> done) { done(true); };
    env.primary = [] { return std::optional<std::string>("eth0"); };
    env.counters = [] { return std::map<std::string, std::uint64_t>{{"eth0", 1000}, {"wlan0", 2000}}; };
    env.now = [now] { return *now; };
    env.date = [] { return Clock::now(); };
    {
        NetGuardRunner runner(env, dir, [](std::function<void()> work) { work(); });
        NetGuardConfig config;
        config.enabled = true;
        config.interval = 1e9;  // nothing falls due after the first round
        config.meteredStandbyInterval = 1e9;
        runner.set(config);
        runner.tick();
        runner.config();
        for (auto _ : state) {
            *now += apart;
            runner.tick();
        }
    }
    std::filesystem::remove_all(dir);
}
void BM_NetGuardIdleStep(benchmark::State& state) { idleSteps(state, 1.0); }
BENCHMARK(BM_NetGuardIdleStep)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
void BM_NetGuardIdleStepAlone(benchmark::State& state) { idleSteps(state, 0.001); }
BENCHMARK(BM_NetGuardIdleStepAlone)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

double childrenCpuMicroseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

void BM_NetGuardServices(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NetGuardSystem::services());
}
BENCHMARK(BM_NetGuardServices)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_IpLinkAndRouteShow(benchmark::State& state) {
    const double before = childrenCpuMicroseconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(benchtools::runProgram({"/usr/sbin/ip", "-j", "link", "show"}));
        benchmark::DoNotOptimize(benchtools::runProgram({"/usr/sbin/ip", "-j", "route", "show"}));
    }
    state.counters["children_cpu_us"] =
        benchmark::Counter(childrenCpuMicroseconds() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IpLinkAndRouteShow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace netGuardStepBench
