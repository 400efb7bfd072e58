// What an agent pays for one call of the command-line tool: starting the program, and a
// load report answered from a fresh status.json. Each is put beside the same work done by
// the simplest programs (/bin/true, cat of the same file) in the same run.

#include "BusyStatus.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using benchtools::fixture;

// Runs a program to its end with its output thrown away.
void runProgram(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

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

}  // namespace

BENCHMARK(BM_BinTrue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TavvanHelp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatStatusJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TavvanStatus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TavvanStatusJson)->Unit(benchmark::kMillisecond)->UseRealTime();
