// The disk walker from outside: `tavvan du T --json` beside `du -sk T` and, when installed,
// `gdu -npx T`, in the same run and taking turns (each round starts with the next of them),
// on a generated tree of 500,000 files (deep, wide, hard links) on this machine's own disk,
// on the same tree in a loop-mounted ext4 image, and on /usr; with warm caches and with cold
// ones (the page, inode and folder caches dropped before every run).
// - The time of each benchmark is tavvan's; "tavvan_ms", "du_ms" and "gdu_ms" are the medians
//   of each program's rounds, "vs_faster" tavvan's median over the faster of du's and gdu's.
// - "*_rss_kib": each program's peak resident memory.
// Cold walks need root (/proc/sys/vm/drop_caches), as does the loop-mounted image (mount);
// without it they are skipped and say so.
//
// The trees are made once and kept for later runs: under $TMPDIR (or /tmp) as tavrin-du-bench
// (TAVRIN_DU_BENCH_TREE names another folder) and in tavrin-du-bench.img beside it.

#include "DuBenchLoop.hpp"
#include "DuBenchTree.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs a program found on PATH to its end, output thrown away; its peak resident memory in
// KiB, -1 when it did not start.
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

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

enum class Where { treeOnThisDisk, treeOnLoopImage, usr };

struct Program {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<double> ms;
    long rss = 0;
};

void BM_WalkBesideDuAndGdu(benchmark::State& state, Where where, bool cold) {
    if (cold && !dropCaches()) {
        state.SkipWithError("cold walks need root: /proc/sys/vm/drop_caches cannot be written");
        return;
    }
    std::string target;
    switch (where) {
        case Where::treeOnThisDisk: target = duBenchTree(); break;
        case Where::treeOnLoopImage:
            if (!loopMountedTree().tree()) {
                state.SkipWithError(("no loop-mounted image: " + loopMountedTree().why()).c_str());
                return;
            }
            target = *loopMountedTree().tree();
            break;
        case Where::usr: target = "/usr"; break;
    }
    std::vector<Program> programs{{"tavvan", {TAVVAN_BINARY, "du", target, "--json"}, {}, 0},
                                  {"du", {"du", "-sk", target}, {}, 0}};
    if (installed("gdu")) {
        programs.push_back({"gdu", {"gdu", "-npx", target}, {}, 0});
    } else {
        state.SetLabel("gdu is not installed");
    }
    for (const Program& p : programs) {  // each starts, and the caches are warm for the warm runs
        if (runMeasured(p.arguments) < 0) {
            state.SkipWithError((p.arguments.front() + " does not start").c_str());
            return;
        }
    }

    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Program& p = programs[(round + i) % programs.size()];
            if (cold) dropCaches();
            const auto start = std::chrono::steady_clock::now();
            p.rss = std::max(p.rss, runMeasured(p.arguments));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            p.ms.push_back(took.count() * 1000);
            if (&p == &programs.front()) state.SetIterationTime(took.count());
        }
        ++round;
    }

    double fastest = 0;
    for (const Program& p : programs) {
        const double ms = median(p.ms);
        state.counters[p.name + "_ms"] = ms;
        state.counters[p.name + "_rss_kib"] = static_cast<double>(p.rss);
        if (&p != &programs.front() && (fastest == 0 || ms < fastest)) fastest = ms;
    }
    if (fastest > 0) state.counters["vs_faster"] = median(programs.front().ms) / fastest;
}

void rounds(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WalkBesideDuAndGdu, tree_warm, Where::treeOnThisDisk, false)->Apply(rounds);
BENCHMARK_CAPTURE(BM_WalkBesideDuAndGdu, tree_cold, Where::treeOnThisDisk, true)->Apply(rounds);
BENCHMARK_CAPTURE(BM_WalkBesideDuAndGdu, loop_image_warm, Where::treeOnLoopImage, false)->Apply(rounds);
BENCHMARK_CAPTURE(BM_WalkBesideDuAndGdu, loop_image_cold, Where::treeOnLoopImage, true)->Apply(rounds);
BENCHMARK_CAPTURE(BM_WalkBesideDuAndGdu, usr_warm, Where::usr, false)->Apply(rounds);
BENCHMARK_CAPTURE(BM_WalkBesideDuAndGdu, usr_cold, Where::usr, true)->Apply(rounds);
