// The disk walker from outside: `tavvan du T --json` beside `du -sk T` and, when
// installed, `gdu -npx T`, on a generated tree of 500,000 files (deep, wide, hard links)
// and on /usr, with warm caches and, where /proc/sys/vm/drop_caches can be written, cold
// ones. Each run reports the child's peak resident memory ("rss_kib").
//
// The tree is made once under $TMPDIR (or /tmp) as tavrin-du-bench and kept for later runs;
// TAVRIN_DU_BENCH_TREE names another folder.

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

void write(const fs::path& file, std::size_t bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static const std::string block(8192, 'x');
    if (bytes > 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, block.data(), std::min(bytes, block.size()));
    }
    ::close(fd);
}

// 500,000 files: 400 folders of 1,000 small files, one folder of 50,000, a chain of 500
// folders with 100 files each, and every tenth file of the first 100 folders linked again
// into a folder of links.
const std::string& tree() {
    static const std::string root = [] {
        if (const char* named = std::getenv("TAVRIN_DU_BENCH_TREE")) return std::string(named);
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrin-du-bench";
    }();
    static const bool made = [] {
        const fs::path base = root;
        if (fs::exists(base / ".complete")) return true;
        fs::remove_all(base);
        for (int d = 0; d < 400; ++d) {
            const fs::path folder = base / "wide-and-many" / ("d" + std::to_string(d));
            fs::create_directories(folder);
            for (int f = 0; f < 1000; ++f) write(folder / ("f" + std::to_string(f)), static_cast<std::size_t>(f % 9) * 1000);
        }
        fs::create_directories(base / "one-wide");
        for (int f = 0; f < 50000; ++f) write(base / "one-wide" / ("w" + std::to_string(f)), 100);
        fs::path deep = base / "deep";
        for (int level = 0; level < 500; ++level) {
            deep /= "l";
            fs::create_directories(deep);
            for (int f = 0; f < 100; ++f) write(deep / ("f" + std::to_string(f)), 500);
        }
        fs::create_directories(base / "links");
        for (int d = 0; d < 100; ++d) {
            for (int f = 0; f < 1000; f += 10) {
                std::error_code ignored;
                fs::create_hard_link(base / "wide-and-many" / ("d" + std::to_string(d)) / ("f" + std::to_string(f)),
                                     base / "links" / ("d" + std::to_string(d) + "-" + std::to_string(f)), ignored);
            }
        }
        write(base / ".complete", 0);
        return true;
    }();
    (void)made;
    return root;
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

std::string target(int which) { return which == 0 ? tree() : std::string("/usr"); }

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
