// The disk-usage screen's full scan of the 500,000-file tree (bench/DuBenchTree.hpp),
// started from its model and shown in its view, beside `tavvan du T --json` on the same
// tree, with warm caches (one walk first warms them for both):
// - "model_s" and "tavvan_s": wall time of each; "model_vs_tavvan" their ratio; "walk_s" the
//   part of "model_s" the walk itself took (as its report says); "direct_s" the same walk
//   called straight from the benchmark's thread, with no event loop running beside it.
// - "p99_scan_ms" and "p99_idle_ms": the 99th percentile of the intervals between the ticks
//   of a 10 ms GUI timer while the scan runs and while nothing runs for as long;
//   "scan_vs_idle" their ratio.

#include "../DuBenchTree.hpp"

#include "Tavrin_Kelvane/DiskUsage/DiskUsageModel.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace diskUsageBench {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runQuietly(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Runs the event loop (asleep between events) until `done`, with a 10 ms timer whose tick
// intervals are kept; `done` is looked at on every tick.
std::vector<double> ticksUntil(const std::function<bool()>& done) {
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        intervals.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
        if (done()) loop.quit();
    });
    timer.start();
    if (!done()) loop.exec();
    return intervals;
}

double p99(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(values.size())))];
}

void BM_DiskUsageScanBesideTavvanDu(benchmark::State& state) {
    const std::string tree = duBenchTree();
    DiskUsage::Volume volume;
    volume.path = tree;
    volume.name = "bench";
    volume.totalBytes = 1'000'000'000'000;
    volume.freeBytes = 500'000'000'000;
    DiskUsageModel::Options options;
    options.volumes = [volume] { return std::vector<DiskUsage::Volume>{volume}; };
    DiskUsageModel model(options);
    DiskUsageView view(model, {});
    view.resize(700, 700);
    view.show();
    runQuietly({TAVVAN_BINARY, "du", tree, "--json"});  // warms the caches

    double modelSeconds = 0, walkSeconds = 0, tavvanSeconds = 0, directSeconds = 0;
    std::vector<double> scanning, idle;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        model.select(tree);
        if (!model.scanning()) model.scan();
        std::vector<double> during = ticksUntil([&] { return !model.scanning(); });
        modelSeconds += secondsSince(start);
        walkSeconds += model.report() ? model.report()->seconds : 0;
        scanning.insert(scanning.end(), during.begin(), during.end());

        const auto quietStart = std::chrono::steady_clock::now();
        const double quietFor = secondsSince(start);
        std::vector<double> quiet = ticksUntil([&] { return secondsSince(quietStart) >= quietFor; });
        idle.insert(idle.end(), quiet.begin(), quiet.end());

        start = std::chrono::steady_clock::now();
        runQuietly({TAVVAN_BINARY, "du", tree, "--json"});
        tavvanSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        DiskUsage::scan(std::nullopt, volume, DiskUsage::Access{}, DiskUsageModel::deadlineSeconds,
                        std::make_shared<DiskUsage::Progress>(), DiskUsage::home());
        directSeconds += secondsSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["model_s"] = modelSeconds / n;
    state.counters["walk_s"] = walkSeconds / n;
    state.counters["tavvan_s"] = tavvanSeconds / n;
    state.counters["direct_s"] = directSeconds / n;
    state.counters["model_vs_tavvan"] = modelSeconds / std::max(tavvanSeconds, 1e-9);
    state.counters["p99_scan_ms"] = p99(scanning);
    state.counters["p99_idle_ms"] = p99(idle);
    state.counters["scan_vs_idle"] = p99(scanning) / std::max(p99(idle), 1e-9);
}

}  // namespace
}  // namespace diskUsageBench

BENCHMARK(diskUsageBench::BM_DiskUsageScanBesideTavvanDu)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
