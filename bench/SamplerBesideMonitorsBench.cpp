// The sampler's CPU cost per refresh side by side with htop's and top's: all three
// refresh every 3 seconds over the same window, with 300, 1000 and 3000 extra sleeping
// processes, and three of 1 GiB each of their own (LargeProcesses.hpp), so the sampler's
// always-read set holds large processes whatever else runs. The sampler ticks in this
// process as the application's does (its full sample, with the application's
// private-memory budget); its CPU is this process's CPU time around each tick, the
// detail workers included. htop runs at a pseudo-terminal of its own (`htop -d 30`) and
// top in batch mode (`top -b -d 3`); theirs is utime + stime of their stat files across
// the window. Every figure is CPU milliseconds per refresh over a window of 60 seconds;
// "vs_htop" and "vs_top" are the sampler's share of theirs. "private_ms" is the part of
// a tick spent on private memory, measured by reading the same processes again right
// after each tick, and "rest_ms" and "rest_vs_htop" are the sampler without it.

#include "LargeProcesses.hpp"
#include "Monitors.hpp"
#include "Sleepers.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int refreshes = 20;
constexpr int largeCount = 3;
constexpr std::chrono::seconds period(3);

double ownCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The private-memory walks of the latest tick made again, for their CPU time: the
// readings a tick makes carry its start, which is at or after `since`.
double privateWalkSeconds(const Sampler& sampler, double since) {
    std::vector<std::int32_t> pids;
    for (const auto& [key, reading] : sampler.privateCache()) {
        if (reading.at >= since) pids.push_back(static_cast<std::int32_t>(std::atoi(key.c_str())));  // "<pid>:<start>"
    }
    const double before = ownCpuSeconds();
    for (std::int32_t pid : pids) benchmark::DoNotOptimize(ProcessTable::privateBytes(pid));
    return ownCpuSeconds() - before;
}

void BM_SamplerBesideMonitors(benchmark::State& state) {
    LargeProcesses large(largeCount);
    if (static_cast<int>(large.pids().size()) < largeCount) {
        state.SkipWithError("not enough memory available for the large processes");
        return;
    }
    Sleepers sleepers(static_cast<int>(state.range(0)));
    benchtools::Monitor htop = benchtools::Monitor::htop(30);
    benchtools::Monitor top = benchtools::Monitor::topBatch(3);
    Sampler sampler(VantorConfig::defaults(), 0.06);
    // The first refresh of each reads everything afresh; the window starts after it. The
    // sampler reads private memory within a time budget per sample, so the first readings
    // of thousands of new processes take it a few samples more.
    sampler.sample();
    for (int i = 0; i < 8; ++i) {
        const size_t before = sampler.privateCache().size();
        sampler.sample();
        if (sampler.privateCache().size() < before + sampler.lastReadings().size() / 100) break;
    }
    htop.waitUntil(Steady::now() + period + std::chrono::milliseconds(500));
    if (!htop.running() || !top.running()) {
        state.SkipWithError("htop or top did not start");
        return;
    }

    double samplerCpu = 0, privateCpu = 0, htopCpu = 0, topCpu = 0;
    for (auto _ : state) {
        const Steady::time_point start = Steady::now();
        const double htopBefore = htop.cpuSeconds(), topBefore = top.cpuSeconds();
        for (int i = 0; i < refreshes; ++i) {
            htop.waitUntil(start + i * period);
            const double since = Clock::monotonicSeconds();
            const double before = ownCpuSeconds();
            benchmark::DoNotOptimize(sampler.sample());
            samplerCpu += ownCpuSeconds() - before;
            privateCpu += privateWalkSeconds(sampler, since);
        }
        htop.waitUntil(start + refreshes * period);
        htopCpu += htop.cpuSeconds() - htopBefore;
        topCpu += top.cpuSeconds() - topBefore;
    }
    const double ticks = static_cast<double>(state.iterations()) * refreshes;
    const double samplerMs = samplerCpu * 1000 / ticks, htopMs = htopCpu * 1000 / ticks, topMs = topCpu * 1000 / ticks;
    const double privateMs = privateCpu * 1000 / ticks;
    state.counters["processes"] = static_cast<double>(sampler.lastReadings().size());
    state.counters["large"] = static_cast<double>(large.pids().size());
    state.counters["sampler_ms"] = samplerMs;
    state.counters["htop_ms"] = htopMs;
    state.counters["top_ms"] = topMs;
    state.counters["vs_htop"] = htopMs > 0 ? samplerMs / htopMs : 0;
    state.counters["vs_top"] = topMs > 0 ? samplerMs / topMs : 0;
    state.counters["private_ms"] = privateMs;
    state.counters["rest_ms"] = samplerMs - privateMs;
    state.counters["rest_vs_htop"] = htopMs > 0 ? (samplerMs - privateMs) / htopMs : 0;
}
BENCHMARK(BM_SamplerBesideMonitors)->Arg(300)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
