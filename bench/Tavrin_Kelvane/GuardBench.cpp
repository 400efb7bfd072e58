// The overload guard at work in the monitor. A monitor with the machine's own sampler
// ticks while its clock moves 3 seconds a tick; every sample reads as overloaded with
// critical memory pressure, and 50 sleeping processes of this benchmark are in its
// process list, as AI tasks of 1.1 GiB each or, for the comparison, as system processes.
// As AI tasks the guard slows all 50 (through a cgroup tree of the benchmark's own, so
// the demotions hold), pauses one every 30 s, continues each after 10 minutes, and logs
// and saves as it goes. "gui_ms" is the CPU time of the GUI thread per tick over 200
// ticks after 10; "gui_vs_none" the run with the 50 AI tasks against the run without.

#include "../Monitors.hpp"
#include "../Sleepers.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace guardBench {
namespace {

namespace fs = std::filesystem;

constexpr int warmTicks = 10;
constexpr int measuredTicks = 200;
constexpr std::uint64_t aiTaskBytes = 1181116006;  // 1.1 GiB: each one a tree worth pausing

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A folder of its own for one run, removed with it.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tavrin-guard-bench-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A cgroup v2 tree laid out like the kernel's, where every sleeper can be demoted.
BackgroundPriority::Setup cgroupTree(const fs::path& folder, const std::vector<pid_t>& pids) {
    const fs::path root = folder / "cgroup";
    put(root / "cgroup.controllers", "cpu io memory\n");
    put(root / "user.slice/term.scope/cgroup.procs", "");
    for (pid_t pid : pids) {
        put(folder / "proc" / std::to_string(pid) / "cgroup", "0::/user.slice/term.scope\n");
        const fs::path leaf = root / "user.slice/guard.scope" / ("p" + std::to_string(pid));
        put(leaf / "cgroup.procs", "");
        put(leaf / "memory.max", "max\n");
        for (const char* file : {"cpu.weight", "cpu.idle", "io.weight"}) put(leaf / file, "");
    }
    return {{root, folder / "proc"}, folder / "data", [root](pid_t first) {
                put(root / "user.slice/guard.scope/cgroup.procs", std::to_string(first) + "\n");
                put(root / "user.slice/guard.scope/cgroup.subtree_control", "");
                return std::string("/user.slice/guard.scope");
            }};
}

double guiCpuSeconds() {
    return benchtools::threadCpuSeconds(::getpid(), static_cast<pid_t>(::syscall(SYS_gettid)));
}

double noneGuiMs = 0;

void BM_GuiThreadWhileTheGuardActs(benchmark::State& state) {
    const bool ai = state.range(0) > 0;
    Folder folder;
    ::setenv("TAVVAN_STORE_DIR", (folder.path() / "store").c_str(), 1);
    Sleepers sleepers(50);
    const std::vector<pid_t> pids = sleepers.pids();

    Sampler sampler(VantorConfig::load(), 0.06);
    std::mutex clockMutex;
    Date clock = Clock::now();
    Monitor::Options options;
    options.now = [&] {
        std::lock_guard lock(clockMutex);
        return clock;
    };
    options.sample = [&] {
        VantorSnapshot snapshot = sampler.sample();
        snapshot.assessment.level = LoadLevel::overloaded;
        snapshot.metrics.memory.pressure = "critical";
        return snapshot;
    };
    options.processes = [&] {
        std::vector<ProcessSample> list = sampler.lastSamples();
        const std::set<pid_t> ours(pids.begin(), pids.end());
        for (ProcessSample& process : list) {
            if (!ours.count(process.pid)) continue;
            process.category = ai ? ProcessCategory::aiTask : ProcessCategory::system;
            process.memoryBytes = aiTaskBytes;
        }
        return list;
    };
    options.guardCgroups = cgroupTree(folder.path(), pids);

    double gui = 0;
    std::size_t demoted = 0, paused = 0;
    for (auto _ : state) {
        Monitor monitor(std::move(options));
        auto pass = [&] {
            {
                std::lock_guard lock(clockMutex);
                clock += std::chrono::seconds(3);
            }
            while (monitor.sampling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            monitor.tick();
            while (monitor.sampling() || monitor.overloadGuardInFlight()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        };
        for (int tick = 0; tick < warmTicks; ++tick) pass();
        const double before = guiCpuSeconds();
        for (int tick = 0; tick < measuredTicks; ++tick) {
            pass();
            paused = std::max(paused, monitor.overloadGuard().paused.size());
        }
        gui += guiCpuSeconds() - before;
        demoted = monitor.overloadGuard().demoted.size();
        monitor.willTerminate();
    }
    const double guiMs = gui * 1000 / (static_cast<double>(state.iterations()) * measuredTicks);
    state.counters["ai_tasks"] = ai ? 50 : 0;
    state.counters["demoted"] = static_cast<double>(demoted);
    state.counters["paused_max"] = static_cast<double>(paused);
    state.counters["gui_ms"] = guiMs;
    if (!ai) noneGuiMs = guiMs;
    else if (noneGuiMs > 0) state.counters["gui_vs_none"] = guiMs / noneGuiMs;
}
BENCHMARK(BM_GuiThreadWhileTheGuardActs)->Arg(0)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace guardBench
