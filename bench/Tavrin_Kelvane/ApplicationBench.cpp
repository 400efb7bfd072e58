// The menu-bar application at work. Beside htop (`htop -d 30` at a pseudo-terminal of its
// own) the built program runs on the offscreen platform with 1000 extra sleeping
// processes; over 40 ticks after the first 2 it measures, from the threads' scheduler
// counts (htop's from its stat file):
// - "pass_ms": CPU of the sampler thread ("vantor.sampler") per tick, and "vs_htop" its
//   share of htop's CPU per refresh over the same window;
// - "app_ms": CPU of the whole application (every thread, those that ended included) per
//   tick, and "app_vs_htop" its share of htop's CPU per refresh;
// - "gui_ms": CPU of the GUI thread per tick (the apply step, publishing, timers), and
//   "gui_vs_pass" its share of the pass;
// - "gui_vs_small_log": the GUI thread's CPU per tick with an action log of 20 MB against
//   that with one of 1 KB. The two logs take turns under the running program every 10
//   ticks, so both see the same process and the same machine.
// Argument 0 is a first launch (its home is a new one: the main window opens with the
// tour and is painted on every pass), 1 a later one (the tour done: menu-bar items only,
// as at every login).
//
// The application's peak memory: beside 1500 extra sleeping processes it runs 10 ticks;
// "peak_mib" is its VmHWM then, "vs_goal" that against 40 MiB, "file_mib" what of its
// resident memory is file-backed (the program and its libraries) and "threads" its
// threads then ("threads_most": the most seen at once). Argument 0 is a first launch
// (main window and tour), 1 a later one (the tour done: menu-bar items only, as at every
// login).
//
// Start: the time from starting the program to its first status.json, the median of 9
// starts in new homes beside 1500 extra sleeping processes ("start_ms", with the fastest
// and slowest), and "vs_goal" that against 80 ms. That time swings with the machine's load,
// so each start is taken in turn with a run of `ps -e -o pid,user,comm`, which reads the same
// process table: "ps_ms" is its median, "vs_ps" the start's median against it, and
// "vs_ps_goal" the most that ratio may be (from what a quiet machine shows). The arguments
// are those of the peak memory.
//
// In this process a monitor with the machine's own sampler is ticked 1000 times while its
// clock moves 3 seconds a tick: "rss_growth_mb" is its resident memory after 1000 ticks
// less that after 100.

#include "../BenchDisk.hpp"
#include "../Monitors.hpp"
#include "../ProgramRun.hpp"
#include "../Sleepers.hpp"
#include "RunningApplication.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace applicationBench {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using benchtools::RunningApplication;
using benchtools::TempFolder;

constexpr int warmTicks = 2;
constexpr int windows = 4;
constexpr int windowTicks = 10;

// An action log of about `bytes` at `file`, of one real action repeated.
void writeActionLog(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    VantorStore::Action action{Clock::now(), "vantor", "guard_paused", 4242, "cc1plus", "paused while the machine was overloaded"};
    const fs::path one = file.parent_path() / "one.jsonl";
    VantorStore::appendAction(one, action);
    std::string line;
    std::getline(std::ifstream(one), line);
    fs::remove(one);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += line.size() + 1) out << line << '\n';
}

// Puts `log` in place as the store's action log, replacing the one there at once.
void useActionLog(const fs::path& log, const fs::path& store) {
    const fs::path next = store / "actions.next";
    fs::remove(next);
    fs::create_hard_link(log, next);
    fs::rename(next, store / VantorStore::actionsFile().filename());
}

std::optional<Date> statusTime(const fs::path& store) {
    auto status = VantorStore::cachedStatus(1e9, store / "status.json", Clock::now());
    if (!status) return std::nullopt;
    return status->metrics.timestamp;
}

// Waits for `ticks` more samples in status.json, draining htop meanwhile.
bool waitTicks(const fs::path& store, int ticks, const benchtools::Monitor& htop) {
    std::optional<Date> last = statusTime(store);
    const Steady::time_point give_up = Steady::now() + std::chrono::seconds(5 * ticks + 10);
    for (int seen = 0; seen < ticks;) {
        if (Steady::now() > give_up) return false;
        htop.waitUntil(Steady::now() + std::chrono::milliseconds(50));
        std::optional<Date> now = statusTime(store);
        if (now && now != last) {
            last = now;
            ++seen;
        }
    }
    return true;
}

void BM_ApplicationBesideHtop(benchmark::State& state) {
    Sleepers sleepers(1000);
    benchtools::Monitor htop = benchtools::Monitor::htop(30);
    TempFolder home;
    const fs::path store = home.path() / "store";
    ::setenv("TAVVAN_STORE_DIR", store.c_str(), 1);  // where the store's paths and statusTime look
    const fs::path small = home.path() / "small.jsonl", big = home.path() / "big.jsonl";
    writeActionLog(small, 1024);
    writeActionLog(big, 20'000'000);
    fs::create_directories(store);
    useActionLog(small, store);
    if (state.range(0) == 1) benchtools::markTourDone(home.path());
    RunningApplication app(home.path());
    if (app.pid() <= 0 || !waitTicks(store, 1 + warmTicks, htop) || !htop.running()) {
        state.SkipWithError("the application or htop did not start");
        return;
    }
    double pass = 0, whole = 0, htopCpu = 0, seconds = 0;
    double gui[2] = {0, 0};  // with the small log, with the big one
    for (auto _ : state) {
        const double passBefore = app.threadCpu("vantor.sampler"), htopBefore = htop.cpuSeconds();
        const double wholeBefore = app.processCpu();
        const Steady::time_point start = Steady::now();
        for (int window = 0; window < windows; ++window) {
            useActionLog(window % 2 == 0 ? small : big, store);
            const double guiBefore = app.guiCpu();
            if (!waitTicks(store, windowTicks, htop)) {
                state.SkipWithError("the application stopped ticking");
                return;
            }
            gui[window % 2] += app.guiCpu() - guiBefore;
        }
        seconds += std::chrono::duration<double>(Steady::now() - start).count();
        pass += app.threadCpu("vantor.sampler") - passBefore;
        whole += app.processCpu() - wholeBefore;
        htopCpu += htop.cpuSeconds() - htopBefore;
    }
    const double ticks = static_cast<double>(state.iterations()) * windows * windowTicks;
    const double perLog = ticks / 2;
    const double passMs = pass * 1000 / ticks, htopMs = htopCpu * 1000 / (seconds / 3.0);
    const double guiSmallMs = gui[0] * 1000 / perLog, guiBigMs = gui[1] * 1000 / perLog;
    state.counters["pass_ms"] = passMs;
    state.counters["htop_ms"] = htopMs;
    state.counters["vs_htop"] = htopMs > 0 ? passMs / htopMs : 0;
    const double appMs = whole * 1000 / ticks;
    state.counters["app_ms"] = appMs;
    state.counters["app_vs_htop"] = htopMs > 0 ? appMs / htopMs : 0;
    state.counters["gui_ms"] = guiSmallMs;
    state.counters["gui_vs_pass"] = passMs > 0 ? guiSmallMs / passMs : 0;
    state.counters["gui_big_log_ms"] = guiBigMs;
    state.counters["gui_vs_small_log"] = guiSmallMs > 0 ? guiBigMs / guiSmallMs : 0;
}
BENCHMARK(BM_ApplicationBesideHtop)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Waits for `ticks` more samples in status.json.
bool waitTicks(const fs::path& store, int ticks, const std::function<void()>& meanwhile) {
    std::optional<Date> last = statusTime(store);
    const Steady::time_point give_up = Steady::now() + std::chrono::seconds(5 * ticks + 10);
    for (int seen = 0; seen < ticks;) {
        if (Steady::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        meanwhile();
        std::optional<Date> now = statusTime(store);
        if (now && now != last) {
            last = now;
            ++seen;
        }
    }
    return true;
}

constexpr double memoryGoalMiB = 40;
constexpr double startGoalMs = 80;
constexpr double startVsPsGoal = 0.75;
// The extra processes of the start and the peak memory: a busy machine's process table,
// every one of which the first pass reads.
constexpr int busyTableProcesses = 1500;

void BM_ApplicationPeakMemory(benchmark::State& state) {
    Sleepers sleepers(busyTableProcesses);
    long peak = 0, file = 0, threads = 0, mostThreads = 0;
    for (auto _ : state) {
        TempFolder home;
        const fs::path store = home.path() / "store";
        ::setenv("TAVVAN_STORE_DIR", store.c_str(), 1);  // where statusTime looks
        fs::create_directories(store);
        if (state.range(0) == 1) benchtools::markTourDone(home.path());
        RunningApplication app(home.path());
        const auto countThreads = [&] { mostThreads = std::max(mostThreads, app.status("Threads")); };
        if (app.pid() <= 0 || !waitTicks(store, 1, countThreads) || !waitTicks(store, 10, countThreads)) {
            state.SkipWithError("the application did not start or stopped ticking");
            return;
        }
        peak = app.status("VmHWM");
        file = app.status("RssFile");
        threads = app.status("Threads");
        countThreads();
    }
    const double peakMiB = static_cast<double>(peak) / 1024;
    state.counters["peak_mib"] = peakMiB;
    state.counters["goal_mib"] = memoryGoalMiB;
    state.counters["vs_goal"] = peakMiB / memoryGoalMiB;
    state.counters["file_mib"] = static_cast<double>(file) / 1024;
    state.counters["threads"] = static_cast<double>(threads);
    state.counters["threads_most"] = static_cast<double>(mostThreads);
}
BENCHMARK(BM_ApplicationPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ApplicationStart(benchmark::State& state) {
    constexpr int starts = 9;
    Sleepers sleepers(busyTableProcesses);
    std::vector<double> times, psTimes;
    const auto timePs = [&] {
        const Steady::time_point begun = Steady::now();
        if (benchtools::runProgram({"/bin/ps", "-e", "-o", "pid,user,comm"}) < 0) return false;
        psTimes.push_back(std::chrono::duration<double, std::milli>(Steady::now() - begun).count());
        return true;
    };
    for (auto _ : state) {
        for (int run = 0; run < starts; ++run) {
            // Taking turns at going first, both meet the same load.
            if (run % 2 == 0 && !timePs()) {
                state.SkipWithError("/bin/ps could not be started");
                return;
            }
            TempFolder home;
            const fs::path status = home.path() / "store" / "status.json";
            fs::create_directories(status.parent_path());
            if (state.range(0) == 1) benchtools::markTourDone(home.path());
            const Steady::time_point started = Steady::now();
            RunningApplication app(home.path());
            const Steady::time_point give_up = started + std::chrono::seconds(30);
            std::error_code none;
            while (app.pid() > 0 && !fs::exists(status, none) && Steady::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            if (!fs::exists(status, none)) {
                state.SkipWithError("the application wrote no status.json");
                return;
            }
            times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - started).count());
            if (run % 2 == 1 && !timePs()) {
                state.SkipWithError("/bin/ps could not be started");
                return;
            }
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["start_ms"] = median;
    state.counters["fastest_ms"] = times.front();
    state.counters["slowest_ms"] = times.back();
    state.counters["goal_ms"] = startGoalMs;
    state.counters["vs_goal"] = median / startGoalMs;
    std::sort(psTimes.begin(), psTimes.end());
    const double psMedian = psTimes[psTimes.size() / 2];
    state.counters["ps_ms"] = psMedian;
    state.counters["vs_ps"] = median / psMedian;
    state.counters["vs_ps_goal"] = startVsPsGoal;
}
BENCHMARK(BM_ApplicationStart)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void BM_MonitorResidentMemory(benchmark::State& state) {
    TempFolder home;
    ::setenv("TAVVAN_STORE_DIR", (home.path() / "store").c_str(), 1);
    Date clock = Clock::now();
    Monitor::Options options;
    options.now = [&clock] { return clock; };
    long at100 = 0, at1000 = 0;
    for (auto _ : state) {
        Monitor monitor(std::move(options));
        for (int tick = 1; tick <= 1000; ++tick) {
            while (monitor.sampling()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            clock += std::chrono::seconds(3);
            monitor.tick();
            if (tick == 100) at100 = residentKiB();
        }
        while (monitor.sampling()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        at1000 = residentKiB();
        monitor.willTerminate();
    }
    state.counters["rss_100_mb"] = static_cast<double>(at100) / 1024;
    state.counters["rss_1000_mb"] = static_cast<double>(at1000) / 1024;
    state.counters["rss_growth_mb"] = static_cast<double>(at1000 - at100) / 1024;
}
BENCHMARK(BM_MonitorResidentMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace applicationBench

int main(int argc, char** argv) {
    benchDisk::prepare();  // while this is the only thread: the move window's disk
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
