// What the hook costs an agent before each tool call: `tavvan hook` on a typical
// PreToolUse event with a fresh status.json, beside `cat status.json` in the same run.
// The hook's target is a median within twice the cat's, which the last one measures beside
// the cat in the same loop and reports as their ratio.

#include "BesidePeer.hpp"
#include "BusyStatus.hpp"
#include "ProgramRun.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using benchtools::fixture;
using benchtools::runProgram;

// A shell call of an agent, as the assistant hands it to the hook.
std::string inputFile() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::path(fixture().statusFile()).parent_path() / "hook-input.json").string();
        std::ofstream(file) << R"({"session_id":"bench","hook_event_name":"PreToolUse","tool_name":"Bash",)"
                            << R"("tool_input":{"command":"git status && ls -la src","description":"Look around"},)"
                            << R"("cwd":"/work/app","transcript_path":"/tmp/t.jsonl"})";
        return file;
    }();
    return path;
}

void timed(benchmark::State& state, const std::vector<std::string>& arguments, const std::string& input) {
    for (auto _ : state) {
        state.PauseTiming();
        fixture().keepFresh();
        state.ResumeTiming();
        runProgram(arguments, input);
    }
}

// A shell call whose command line is 200 KB of words that the hook's searches look at.
std::string longInputFile() {
    static const std::string path = [] {
        std::string command;
        while (command.size() < 200 * 1024) command += "pkill x launchctl x simctl x $(x) CoreSimulator makefile ";
        const std::string file =
            (std::filesystem::path(fixture().statusFile()).parent_path() / "hook-long-input.json").string();
        std::ofstream(file) << R"({"session_id":"bench-long","hook_event_name":"PreToolUse","tool_name":"Bash",)"
                            << R"("tool_input":{"command":")" << command << R"("}})";
        return file;
    }();
    return path;
}

void BM_HookCatStatusJson(benchmark::State& state) { timed(state, {"/bin/cat", fixture().statusFile()}, inputFile()); }
void BM_HookPreToolUse(benchmark::State& state) { timed(state, {TAVVAN_BINARY, "hook"}, inputFile()); }
// Not part of the twice-the-cat target: how a 200 KB command line costs the hook.
void BM_HookLongCommand(benchmark::State& state) { timed(state, {TAVVAN_BINARY, "hook"}, longInputFile()); }
void BM_HookBesideCat(benchmark::State& state) {
    benchtools::besidePeer(state, {TAVVAN_BINARY, "hook"}, {"/bin/cat", fixture().statusFile()}, inputFile(), 2.0);
}

}  // namespace

BENCHMARK(BM_HookCatStatusJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_HookPreToolUse)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_HookLongCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HookBesideCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
