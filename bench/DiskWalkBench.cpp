// The disk walker from outside: `tavvan du T --json` beside `du -sk T` and, when
// installed, `gdu -npx T`, on a generated tree of 500,000 files (deep, wide, hard links)
// and on /usr, with warm caches and, where /proc/sys/vm/drop_caches can be written, cold
// ones. Each run reports the child's peak resident memory ("rss_kib").
//
// The tree is made once under $TMPDIR (or /tmp) as tavrin-du-bench and kept for later runs;
// TAVRIN_DU_BENCH_TREE names another folder.

#include "DuBenchTree.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program to its end, output thrown away; its peak resident memory in KiB.
long runMeasured(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    long rss = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) rss = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return rss;
}

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

bool dropCaches() {
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::sync();
    const bool done = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return done;
}

void walked(benchmark::State& state, std::vector<std::string> arguments, bool cold) {
    if (cold && !dropCaches()) {
        state.SkipWithError("/proc/sys/vm/drop_caches cannot be written");
        return;
    }
    if (!installed(arguments.front()) && !fs::exists(arguments.front())) {
        state.SkipWithError((arguments.front() + " is not installed").c_str());
        return;
    }
    long rss = 0;
    runMeasured(arguments);  // warms the caches for the warm runs
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropCaches();
            state.ResumeTiming();
        }
        rss = std::max(rss, runMeasured(arguments));
    }
    state.counters["rss_kib"] = static_cast<double>(rss);
}

std::string target(int which) { return which == 0 ? duBenchTree() : std::string("/usr"); }

void BM_TavvanDu(benchmark::State& state) {
    walked(state, {TAVVAN_BINARY, "du", target(static_cast<int>(state.range(0))), "--json"}, state.range(1) != 0);
}
void BM_Du(benchmark::State& state) {
    walked(state, {"du", "-sk", target(static_cast<int>(state.range(0)))}, state.range(1) != 0);
}
void BM_Gdu(benchmark::State& state) {
    walked(state, {"gdu", "-npx", target(static_cast<int>(state.range(0)))}, state.range(1) != 0);
}

// Arguments: the target (0: the generated tree, 1: /usr), then cold (1) or warm (0).
void targets(benchmark::internal::Benchmark* b) {
    b->ArgNames({"usr", "cold"});
    for (int which : {0, 1}) {
        for (int cold : {0, 1}) b->Args({which, cold});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_TavvanDu)->Apply(targets);
BENCHMARK(BM_Du)->Apply(targets);
BENCHMARK(BM_Gdu)->Apply(targets);
