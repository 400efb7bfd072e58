// What a tick's widget summary costs beside that tick's status.json: the same snapshot of
// this machine, built into the widget's summary and saved, then saved whole as the
// status document, into the same folder; and the summary built and encoded alone.
// The targets: the summary's own work (built and encoded) at most 0.15 of the status's
// save, and the saved summary below the status's save. The saved summary once had 0.15
// as its target, which no summary can meet: both files are replaced the same way (a new
// file written, then exchanged for the old one, which is unlinked), and on ext4 that alone
// takes 70 to 90 µs, over nine tenths of the saved summary's time, while a status of a
// machine with few processes takes 120 to 230 µs to save.

#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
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

void BM_EncodeWidgetSnapshotOfATick(benchmark::State& state) {
    const VantorSnapshot& sample = tick();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::optional<std::string> encoded = Json::toJson(WidgetSnapshot(sample), Json::Form::store);
        bytes = encoded ? encoded->size() : 0;
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeWidgetSnapshotOfATick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SaveStatusOfATick(benchmark::State& state) {
    const fs::path file = folder() / "status.json";
    const VantorSnapshot& sample = tick();
    for (auto _ : state) VantorStore::saveStatus(sample, file);
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_SaveStatusOfATick)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

