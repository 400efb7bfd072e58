// The network-trail keeper beside a fake collector, with a 10 ms GUI timer running:
// - "p99_burst_ms" while the collector writes 10,000 health lines at once and the keeper
//   takes them all in; "p99_commands_ms" while 1,000 commands are sent to a collector that
//   never reads them (its pipe fills; the rest are dropped); "p99_idle_ms" while nothing
//   runs for as long; "burst_vs_idle" and "commands_vs_idle" the ratios.
// - "burst_s": from the launch until the last line was taken.
// A burst lasts about a tenth of a second, so ten runs give the percentile its samples.

#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

namespace netTrailKeeperBench {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` (looked at on every tick of a 10 ms timer); the tick
// intervals in milliseconds.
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

std::vector<double> ticksFor(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    return ticksUntil([&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds;
    });
}

double p99(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(values.size())))];
}

std::string healthLine(const std::string& detail) {
    NetTrailMessage message;
    message.type = NetTrailMessage::Kind::health;
    NetTrailHealth health;
    health.collector = NetTrailHealth::State::ok;
    health.detail = {detail};
    message.health = health;
    return message.line();
}

fs::path script(const fs::path& folder, const std::string& name, const std::string& body) {
    const fs::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

void BM_NetTrailKeeperBesideABusyCollector(benchmark::State& state) {
    char pattern[] = "/tmp/tavrin-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    ::setenv("TAVVAN_STORE_DIR", (folder / "store").c_str(), 1);
    {
        std::ofstream lines(folder / "lines");
        for (int i = 0; i < 9'999; ++i) lines << healthLine("line " + std::to_string(i)) << "\n";
        lines << healthLine("last") << "\n";
    }
    const fs::path burst = script(folder, "burst", "cat '" + (folder / "lines").string() + "'; exec cat >/dev/null");
    const fs::path deaf = script(folder, "deaf", "exec sleep 600 </dev/null");

    std::vector<double> burstTicks, commandTicks, idleTicks;
    double burstSeconds = 0;
    for (auto _ : state) {
        fs::path program = burst;
        NetTrailKeeper::Options options;
        options.collector = [&program]() -> std::optional<fs::path> { return program; };
        options.log = [](const VantorStore::Action&) {};
        NetTrailKeeper keeper(options);
        const auto start = std::chrono::steady_clock::now();
        keeper.setEnabled(true);
        std::vector<double> during = ticksUntil([&] {
            return keeper.health() && keeper.health()->detail == std::vector<std::string>{"last"};
        });
        burstSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        burstTicks.insert(burstTicks.end(), during.begin(), during.end());
        keeper.setEnabled(false);

        // The dropped commands are said on standard error: not here.
        program = deaf;
        keeper.setEnabled(true);
        const int saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 2);
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 1'000; ++i) keeper.send(NetTrailCommand::expecting("Owner " + std::to_string(i)));
        });
        std::vector<double> sending = ticksFor(1.5);  // past the refresh a second later
        ::dup2(saved, 2);
        ::close(saved);
        ::close(null);
        commandTicks.insert(commandTicks.end(), sending.begin(), sending.end());
        keeper.setEnabled(false);

        std::vector<double> quiet = ticksFor(1.5);
        idleTicks.insert(idleTicks.end(), quiet.begin(), quiet.end());
    }
    fs::remove_all(folder);
    state.counters["burst_s"] = burstSeconds / static_cast<double>(state.iterations());
    state.counters["p99_burst_ms"] = p99(burstTicks);
    state.counters["p99_commands_ms"] = p99(commandTicks);
    state.counters["p99_idle_ms"] = p99(idleTicks);
    state.counters["burst_vs_idle"] = p99(burstTicks) / std::max(p99(idleTicks), 1e-9);
    state.counters["commands_vs_idle"] = p99(commandTicks) / std::max(p99(idleTicks), 1e-9);
}

}  // namespace
}  // namespace netTrailKeeperBench

BENCHMARK(netTrailKeeperBench::BM_NetTrailKeeperBesideABusyCollector)
    ->Iterations(10)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
