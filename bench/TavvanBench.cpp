// What an agent pays for one call of the command-line tool: starting the program, and a
// load report answered from a fresh status.json. Each is put beside the same work done by
// the simplest programs (/bin/true, cat of the same file) in the same run.

#include "Platform/Clock.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The store folder of this benchmark run, with a status.json the size of a busy
// machine's: 40 processes and 40 AI tasks with long command lines.
class StatusFixture {
public:
    StatusFixture() {
        char pattern[] = "/tmp/tavvan-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("TAVVAN_STORE_DIR", (folder_ + "/store").c_str(), 1);
        snapshot_ = Sampler::measure(0.2, VantorConfig::load());
        ProcessSample model = snapshot_.processes.empty() ? ProcessSample{} : snapshot_.processes.front();
        model.arguments = std::string(300, 'a');
        snapshot_.processes.resize(40, model);
        snapshot_.aiTasks.resize(40, model);
        refresh();
    }
    ~StatusFixture() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Keeps status.json well inside its 5 seconds of freshness.
    void keepFresh() {
        if (Clock::secondsBetween(written_, Clock::now()) > 2) refresh();
    }
    std::string statusFile() const { return VantorStore::statusFile().string(); }

private:
    void refresh() {
        written_ = Clock::now();
        snapshot_.metrics.timestamp = written_;
        VantorStore::saveStatus(snapshot_);
    }
    std::string folder_;
    VantorSnapshot snapshot_;
    Date written_;
};

StatusFixture& fixture() {
    static StatusFixture made;
    return made;
}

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
