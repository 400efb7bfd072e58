// What one progress update of a script costs: `tavvan notch update` on a file of 20
// lines, beside the shell's way of doing the same locked change (flock around jq writing
// a temporary file that mv puts in place) in the same run. Each is timed one call at a
// time over 40 repetitions; the p95 of those is the figure. The target: the tool's p95
// at most half the shell's.

#include "ProgramRun.hpp"
#include "RunFolder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A data folder of 20 running lines, made once, and a copy of its file for the shell.
const fs::path& notchFolder() {
    static benchtools::RunFolder run("tavrin-notch-bench-");
    static const fs::path folder = [] {
        fs::path made = run.path();
        ::setenv("TAVVAN_STORE_DIR", (made / "store").c_str(), 1);
        for (int i = 0; i < 20; ++i)
            benchtools::runProgram({TAVVAN_BINARY, "notch", "start", "Line", "--id", "w" + std::to_string(i), "--for", "24h"});
        fs::copy_file(made / "store" / "notch-activities.json", made / "F.json");
        return made;
    }();
    return folder;
}

double p95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
}

void BM_TavvanNotchUpdate(benchmark::State& state) {
    notchFolder();
    int percent = 0;
    for (auto _ : state)
        benchtools::runProgram({TAVVAN_BINARY, "notch", "update", "w7", "--percent", std::to_string(++percent % 100)});
}

void BM_FlockJqUpdate(benchmark::State& state) {
    const fs::path folder = notchFolder();
    const std::string script = "cd '" + folder.string() +
                               "' && flock L.lock sh -c 'jq \"map(if .id == \\\"w7\\\" then .percent = 50 else . end)\" "
                               "F.json > T.json && mv T.json F.json'";
    for (auto _ : state) benchtools::runProgram({"/bin/sh", "-c", script});
}

}  // namespace

BENCHMARK(BM_TavvanNotchUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(40)
    ->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true);
BENCHMARK(BM_FlockJqUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(40)
    ->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true);
