// Moving a folder to another disk and back, beside the same work done by hand in the same
// run on the same tree: `cp -a` then `diff -r` to the disk (what the move is compared
// with) and from the disk back home (what the restore is compared with). The move and the
// restore each run in a child process of their own, so "rss_kib" is what each needed at
// its peak; the counters ending in "_s" are seconds of one run, "_ratio" the move's and
// the restore's time over the matching copy-and-compare pair.
//
// Arguments: the number of files and their size in KiB. 100,000 × 20 KiB is the 2 GB of
// the target; 1,000,000 empty files shows the memory of a tree of a million entries.
//
// The tree is made once under $TMPDIR (or /tmp) as tavrin-relocation-bench/<files>x<KiB>
// and kept for later runs. The other disk is TAVRIN_RELOCATION_BENCH_DISK (a file system
// mounted there); else, as root, an ext4 image loop-mounted in a mount namespace of the
// bench's own, so it goes with the process.

#include "Platform/TreeRemover.hpp"
#include "VantorCore/Relocation/Relocation.hpp"

#include "BenchDisk.hpp"
#include "Elapsed.hpp"
#include "RelocationTree.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using relocationTree::benchRoot;
using relocationTree::tree;
using relocationTree::writeFile;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Seconds since a moment of the steady clock.
double secondsSince(std::chrono::steady_clock::time_point start) { return benchtools::microsSince(start) / 1e6; }

// Runs `command` with a shell; its seconds and peak memory.
std::pair<double, long> timedCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {secondsSince(start), usage.ru_maxrss};
}

// The steps of a move and a restore, and the seconds at which each was reached, shared
// with the child that runs them.
constexpr std::array<std::string_view, 11> steps{"journal", "copied",  "compared", "set-aside", "checked", "linked",
                                                 "recorded", "cleaned", "swapped", "relinked", "stood-in"};
struct Shared {
    std::array<double, steps.size()> reached{};
    bool failed = false;
    char failure[512]{};
};

// Runs `work` in a child process; its seconds, its peak memory and the steps' times.
template <class Work> std::pair<double, long> timedChild(Shared* shared, Work work) {
    *shared = Shared{};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        Relocation::Tools tools;
        tools.afterStep = [shared, start](std::string_view step) {
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (steps[i] == step) shared->reached[i] = secondsSince(start);
            }
        };
        try {
            work(tools);
        } catch (const std::exception& e) {
            shared->failed = true;
            std::snprintf(shared->failure, sizeof shared->failure, "%s", e.what());
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {secondsSince(start), usage.ru_maxrss};
}

// Sets the environment a move runs in for the bench's life, restoring it at the end.
struct Environment {
    std::map<std::string, std::optional<std::string>> saved;
    void set(const std::string& name, const std::string& value) {
        if (!saved.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
};

void removeQuietly(const fs::path& path) { TreeRemover::removeTree(path.parent_path(), path.filename().string()); }

void BM_MoveAndRestore(benchmark::State& state) {
    std::string problem;
    const std::optional<std::string> disk = benchDisk::otherDisk(problem);
    if (!disk) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const fs::path base = tree(state.range(0), state.range(1));
    const std::string home = (base / "home").string();
    const std::string source = home + "/src";
    Environment environment;
    environment.set("HOME", home);
    environment.set("TAVVAN_STORE_DIR", (base / "store").string());
    environment.set("TAVRIN_RELOCATIONS_FILE", (base / "relocations.json").string());
    environment.set("TAVRIN_MOVE_ALLOW_IMAGES", "1");
    const std::optional<Relocation::Disk> target = Relocation::diskAt(*disk);
    if (!target || target->problem) {
        state.SkipWithError(("the disk cannot take a move: " + (target ? target->problem.value_or("") : *disk)).c_str());
        return;
    }
    // An interrupted earlier run's leftovers.
    Relocation::recover();
    for (const Relocation::Record& r : Relocation::records()) Relocation::restore(r, "owner");

    auto* shared = static_cast<Shared*>(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::map<std::string, double> totals;
    long rss = 0;
    for (auto _ : state) {
        const std::string there = *disk + "/by-hand";
        const std::string back = home + "/by-hand";
        const auto [thereSeconds, thereRss] = timedCommand("cp -a -T -- " + quoted(source) + " " + quoted(there) +
                                                           " && diff -r " + quoted(source) + " " + quoted(there));
        const auto [backSeconds, backRss] = timedCommand("cp -a -T -- " + quoted(there) + " " + quoted(back) +
                                                         " && diff -r " + quoted(there) + " " + quoted(back));
        removeQuietly(there);
        removeQuietly(back);
        ::sync();

        const auto [moveSeconds, moveRss] = timedChild(shared, [&](const Relocation::Tools& tools) {
            Relocation::move("bench", "Bench", source, target, std::nullopt, false, "owner", home, tools);
        });
        if (shared->failed) {
            state.SkipWithError((std::string("move: ") + shared->failure).c_str());
            break;
        }
        std::array<double, steps.size()> moveSteps = shared->reached;
        const auto [restoreSeconds, restoreRss] = timedChild(shared, [&](const Relocation::Tools& tools) {
            for (const Relocation::Record& r : Relocation::records()) Relocation::restore(r, "owner", tools);
        });
        if (shared->failed) {
            state.SkipWithError((std::string("restore: ") + shared->failure).c_str());
            break;
        }
        state.SetIterationTime(moveSeconds + restoreSeconds);
        totals["move_s"] += moveSeconds;
        totals["restore_s"] += restoreSeconds;
        totals["cp_diff_there_s"] += thereSeconds;
        totals["cp_diff_back_s"] += backSeconds;
        totals["move_ratio"] += moveSeconds / thereSeconds;
        totals["restore_ratio"] += restoreSeconds / backSeconds;
        // Where the move's time went: copy, compare, the look after the set-aside, removal.
        totals["move_copy_s"] += moveSteps[1] - moveSteps[0];
        totals["move_compare_s"] += moveSteps[2] - moveSteps[1];
        totals["move_check_s"] += moveSteps[4] - moveSteps[3];
        totals["move_clean_s"] += moveSteps[7] - moveSteps[6];
        totals["restore_copy_s"] += shared->reached[1] - shared->reached[0];
        totals["restore_compare_s"] += shared->reached[2] - shared->reached[1];
        totals["restore_clean_s"] += shared->reached[7] - shared->reached[8];
        totals["cp_diff_rss_kib"] = static_cast<double>(std::max(thereRss, backRss));
        rss = std::max({rss, moveRss, restoreRss});
    }
    ::munmap(shared, sizeof(Shared));
    for (const auto& [name, total] : totals) {
        state.counters[name] = name.ends_with("_kib") ? total : total / static_cast<double>(state.iterations());
    }
    state.counters["rss_kib"] = static_cast<double>(rss);
}

}  // namespace

BENCHMARK(BM_MoveAndRestore)
    ->ArgNames({"files", "kib"})
    ->Args({10000, 20})
    ->Args({100000, 20})
    ->Args({1000000, 0})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
