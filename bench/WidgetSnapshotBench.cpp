// What a tick's widget summary costs beside that tick's status.json: the same snapshot of
// this machine, built into the widget's summary and saved, then saved whole as the
// status document, into the same folder. The target: the summary at most 0.15 of the status.

#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include "RunFolder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const VantorSnapshot& tick() {
    static const VantorSnapshot snapshot = Sampler::measure(0, VantorConfig::defaults());
    return snapshot;
}

const fs::path& folder() {
    static benchtools::RunFolder run("tavrin-bench-widget-");
    return run.path();
}

void BM_SaveWidgetSnapshotOfATick(benchmark::State& state) {
    const fs::path file = folder() / "widget.json";
    const VantorSnapshot& sample = tick();
    for (auto _ : state) WidgetSnapshot(sample).save(file);
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_SaveWidgetSnapshotOfATick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SaveStatusOfATick(benchmark::State& state) {
    const fs::path file = folder() / "status.json";
    const VantorSnapshot& sample = tick();
    for (auto _ : state) VantorStore::saveStatus(sample, file);
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_SaveStatusOfATick)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

