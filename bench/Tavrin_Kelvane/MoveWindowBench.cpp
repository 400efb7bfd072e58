// A 2 GB move started from the move window's model beside the same move made by the
// relocation driver in the same run, and the interval of a 10 ms timer on the GUI thread
// while the model's move runs beside its interval on an idle GUI thread.
//
// The disk is TAVRIN_RELOCATION_BENCH_DISK: an ext4 file system mounted there (a disk
// image counts); else, as root, an ext4 image the benchmark mounts in a mount namespace of
// its own (see BenchDisk.hpp), as the relocation benchmark does.
// The tree (100,000 files of 20 KiB) is the relocation benchmark's, made once under
// $TMPDIR/tavrin-relocation-bench/100000x20 and kept.
//
// Counters: "window_s" and "driver_s" are the seconds of one move each, "ratio" the first
// over the second; "timer_p99_moving_ms" and "timer_p99_idle_ms" the 99th percentile of
// the timer's intervals, "timer_ratio" the first over the second; "timer_p99_driver_ms" the
// same while the driver's move runs in its own process, which shows what the machine's
// own load does to the GUI thread during a move.

#include "../BenchDisk.hpp"
#include "../Elapsed.hpp"
#include "../RelocationTree.hpp"

#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "VantorCore/Relocation/Relocation.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <unistd.h>
#include <vector>

namespace moveWindowBench {
namespace {

namespace fs = std::filesystem;

constexpr long files = 100'000;
constexpr long kib = 20;

fs::path tree() { return relocationTree::tree(files, kib); }

double p99(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(values.size() * 0.99))];
}

// Intervals of a 10 ms timer, in milliseconds, while `running` holds (at least `seconds`).
std::vector<double> timerIntervals(const std::function<bool()>& running, double seconds) {
    std::vector<double> intervals;
    QElapsedTimer since;
    QElapsedTimer total;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        intervals.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    since.start();
    total.start();
    timer.start(10);
    while (running() || total.elapsed() < seconds * 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    timer.stop();
    return intervals;
}

void restoreAll() {
    for (const Relocation::Record& r : Relocation::records()) Relocation::restore(r, "owner");
}

void BM_MoveWindowMove(benchmark::State& state) {
    std::string problem;
    const std::optional<std::string> named = benchDisk::otherDisk(problem);
    if (!named) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::string disk = *named;
    const fs::path base = tree();
    const std::string home = (base / "home").string();
    const std::string source = home + "/src";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TAVVAN_STORE_DIR", (base / "store").c_str(), 1);
    ::setenv("TAVRIN_RELOCATIONS_FILE", (base / "relocations.json").c_str(), 1);
    ::setenv("TAVRIN_MOVE_ALLOW_IMAGES", "1", 1);
    const std::optional<Relocation::Disk> target = Relocation::diskAt(disk);
    if (!target || target->problem) {
        state.SkipWithError("the disk cannot take a move");
        return;
    }
    Relocation::recover();
    restoreAll();

    MoveModel::Options options;
    options.disks = [target] { return std::vector<Relocation::Disk>{*Relocation::diskAt(target->path)}; };
    options.candidates = [](const std::string&, double) { return std::vector<Relocation::Candidate>{}; };
    options.chooser = [source](const std::string&, const std::string&) { return std::optional<std::string>(source); };
    const auto settle = [](const MoveModel& model) {
        while (model.busy() || model.measuring() || model.working()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    double window = 0;
    double driver = 0;
    double movingP99 = 0;
    double idleP99 = 0;
    double driverP99 = 0;
    for (auto _ : state) {
        // The driver's move, with the GUI timer running beside it, then back.
        auto start = std::chrono::steady_clock::now();
        std::future<int> moved = std::async(std::launch::async, [&] {
            return std::system(("'" RELOCATION_DRIVER "' move '" + source + "' --disk '" + disk + "' >/dev/null").c_str());
        });
        const std::vector<double> besideDriver = timerIntervals(
            [&] { return moved.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }, 0);
        const int status = moved.get();
        driver += benchtools::microsSince(start) / 1e6;
        driverP99 += p99(besideDriver);
        if (status != 0) {
            state.SkipWithError("the driver's move failed");
            break;
        }
        restoreAll();
        ::sync();

        // The window's move, with the GUI timer running, then back.
        MoveModel model(options);
        model.refresh();
        settle(model);
        model.chooseFolder();
        settle(model);
        start = std::chrono::steady_clock::now();
        model.moveSelected();
        const std::vector<double> moving =
            timerIntervals([&] { return model.busy() || model.working().has_value(); }, 0);
        window += benchtools::microsSince(start) / 1e6;
        if (!model.message() || !model.message()->ok) {
            state.SkipWithError(("the window's move failed: " + (model.message() ? model.message()->text : "")).c_str());
            break;
        }
        movingP99 += p99(moving);
        restoreAll();
        ::sync();
        idleP99 += p99(timerIntervals([] { return false; }, 5));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["window_s"] = window / n;
    state.counters["driver_s"] = driver / n;
    state.counters["ratio"] = window / driver;
    state.counters["timer_p99_moving_ms"] = movingP99 / n;
    state.counters["timer_p99_idle_ms"] = idleP99 / n;
    state.counters["timer_p99_driver_ms"] = driverP99 / n;
    state.counters["timer_ratio"] = movingP99 / idleP99;
}
BENCHMARK(BM_MoveWindowMove)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace moveWindowBench
