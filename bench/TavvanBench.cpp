// What an agent pays for one call of the command-line tool: starting the program, and a
// load report answered from a fresh status.json. Each is put beside the same work done by
// the simplest programs (/bin/true, cat of the same file) in the same run; the medians of
// nine repetitions are the figures. The target: `status` within twice the cat's median,
// which the last two measure beside the cat in the same loop and report as their ratio.

#include "BesidePeer.hpp"
#include "BusyStatus.hpp"
#include "ProgramRun.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using benchtools::fixture;
using benchtools::runProgram;

void timed(benchmark::State& state, const std::vector<std::string>& arguments) {
    for (auto _ : state) {
        state.PauseTiming();
        fixture().keepFresh();
        state.ResumeTiming();
        runProgram(arguments);
    }
}

void BM_BinTrue(benchmark::State& state) { timed(state, {"/bin/true"}); }
void BM_TavvanHelp(benchmark::State& state) { timed(state, {TAVVAN_BINARY, "help"}); }
void BM_CatStatusJson(benchmark::State& state) { timed(state, {"/bin/cat", fixture().statusFile()}); }
void BM_TavvanStatus(benchmark::State& state) { timed(state, {TAVVAN_BINARY, "status"}); }
void BM_TavvanStatusJson(benchmark::State& state) { timed(state, {TAVVAN_BINARY, "status", "--json"}); }

void besideCat(benchmark::State& state, const std::vector<std::string>& ours) {
    benchtools::besidePeer(state, ours, {"/bin/cat", fixture().statusFile()}, {}, 2.0);
}
void BM_TavvanStatusBesideCat(benchmark::State& state) { besideCat(state, {TAVVAN_BINARY, "status"}); }
void BM_TavvanStatusJsonBesideCat(benchmark::State& state) { besideCat(state, {TAVVAN_BINARY, "status", "--json"}); }

}  // namespace

BENCHMARK(BM_BinTrue)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TavvanHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CatStatusJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TavvanStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TavvanStatusJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TavvanStatusBesideCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_TavvanStatusJsonBesideCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
