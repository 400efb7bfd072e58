// The sampler: one-shot measurements, one tick of a long-lived sampler with 1000 extra
// processes, its memory after 1000 ticks, and status.json at 3000 extra processes.

#include "Sleepers.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Resident memory of this process in bytes.
double residentBytes() {
    long pages = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // page size below. A failed open or read gives 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void BM_Measure(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Sampler::measure(static_cast<double>(state.range(0)), VantorConfig::defaults()));
}
BENCHMARK(BM_Measure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SamplerTick(benchmark::State& state) {
    Sleepers sleepers(static_cast<int>(state.range(0)));
    Sampler sampler(VantorConfig::defaults(), 0.06);
    // One sample is taken untimed, so the loop measures the ticks of a sampler that has already
    // run.
    sampler.sample();
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
    // Counts the readings of the last tick, which shows whether the extra processes were really
    // among those sampled.
    state.counters["processes"] = static_cast<double>(sampler.lastReadings().size());
}
BENCHMARK(BM_SamplerTick)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1000 ticks in a row; the caches hold only live processes, so memory stays flat.
void BM_ThousandTicksMemory(benchmark::State& state) {
    for (auto _ : state) {
        Sampler sampler(VantorConfig::defaults(), 0.06);
        // Ten ticks go first so that what the sampler allocates at its start is not taken for
        // growth. The second figure therefore stands after 10 + 1000 = 1010 ticks, and a leak per
        // tick would show as the difference between the two.
        for (int i = 0; i < 10; ++i) sampler.sample();
        double before = residentBytes();
        for (int i = 0; i < 1000; ++i) sampler.sample();
        double after = residentBytes();
        state.counters["rss_after_10_MB"] = before / 1e6;
        state.counters["rss_after_1010_MB"] = after / 1e6;
        state.counters["private_cache"] = static_cast<double>(sampler.privateCache().size());
    }
}
BENCHMARK(BM_ThousandTicksMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_StatusAt3000(benchmark::State& state) {
    // The sleepers have to be running when the snapshot is measured. That happens once, so the
    // loop times only the saving of the same snapshot.
    Sleepers sleepers(3000);
    VantorSnapshot snapshot = Sampler::measure(0, VantorConfig::defaults());
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tavrin-bench-status-XXXXXX";
    std::filesystem::path dir = ::mkdtemp(pattern);
    std::filesystem::path file = dir / "status.json";
    for (auto _ : state) VantorStore::saveStatus(snapshot, file);
    // Each save goes to the same path, so this is the size of one document and not a sum over the
    // iterations.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StatusAt3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
