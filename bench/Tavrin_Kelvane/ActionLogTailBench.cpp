// The views that read the action log every few seconds, over a log of 20 MB, beside
// `tail -n 500` of the same file (median of 30 runs each):
// - "newest500_ms": CPU time of the GUI thread for the event log's read of the newest 500
//   entries; "newest500_wall_ms" its wall time.
// - "connector_tick_ms": CPU time of the GUI thread for one tick of the assistant
//   connector section (its files and the newest 200 entries, of which it shows the
//   assistant's last 20).
// - "tail_ms": wall time of `tail -n 500 FILE`, its start included; "newest_vs_tail" is
//   newest500_ms over tail_ms.

#include "../Monitors.hpp"
#include "../ProgramRun.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace actionLogTailBench {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t logBytes = 20u << 20;
constexpr int runs = 30;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// 20 MB of the log as the system writes it: every seventh line a connector call.
void writeLog(const fs::path& file) {
    const Date start = Clock::now() - std::chrono::hours(24 * 30);
    std::error_code error;
    for (long i = 0;; ++i) {
        if (i > 0 && i % 1000 == 0) {
            const std::uintmax_t size = fs::file_size(file, error);
            if (error || size >= logBytes) return;
        }
        const bool call = i % 7 == 0;
        VantorStore::appendAction(
            file, VantorStore::Action{start + std::chrono::seconds(i), call ? "claude" : "vantor",
                                      call ? "remote_read" : "guard_slowed", call ? 0 : static_cast<std::int32_t>(i % 30000),
                                      call ? "read_file ~/Projects/app/Sources/View" + std::to_string(i) + ".swift" : "node",
                                      call ? "Claude" : "CPU 240 % for 2 min, lowered to background priority"});
    }
}

void BM_ActionLogTail(benchmark::State& state) {
    char pattern[] = "/tmp/tavrin-log-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern, file = folder / "actions.jsonl";
    writeLog(file);
    RemoteIdentity::setFolderOverride(folder / "remote");
    ClaudeRemote::Settings on;
    on.enabled = true;
    ClaudeRemote::saveSettings(on);

    for (auto _ : state) {
        std::vector<double> newestCpu, newestWall, tick, tail;
        ClaudeRemoteSection::Options options;
        options.actions = [file](int count) { return VantorStore::newestActions(file, count); };
        options.peers = [] { return std::vector<Remote::MacPeer::Paired>{}; };
        ClaudeRemoteSection section(options);
        for (int i = 0; i < runs; ++i) {
            double cpu = benchtools::callingThreadCpuSeconds(), wall = wallSeconds();
            benchmark::DoNotOptimize(VantorStore::newestActions(file, 500));
            newestCpu.push_back(benchtools::callingThreadCpuSeconds() - cpu);
            newestWall.push_back(wallSeconds() - wall);

            cpu = benchtools::callingThreadCpuSeconds();
            section.refresh();
            tick.push_back(benchtools::callingThreadCpuSeconds() - cpu);

            wall = wallSeconds();
            benchtools::runProgram({"/usr/bin/tail", "-n", "500", file.string()});
            tail.push_back(wallSeconds() - wall);
        }
        if (section.calls().size() != static_cast<std::size_t>(ClaudeRemoteSection::callsShown))
            state.SkipWithError("the connector did not find its calls");
        state.counters["newest500_ms"] = median(newestCpu) * 1e3;
        state.counters["newest500_wall_ms"] = median(newestWall) * 1e3;
        state.counters["connector_tick_ms"] = median(tick) * 1e3;
        state.counters["tail_ms"] = median(tail) * 1e3;
        state.counters["newest_vs_tail"] = median(newestCpu) / median(tail);
    }
    state.counters["log_mb"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
    RemoteIdentity::setFolderOverride(std::nullopt);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_ActionLogTail)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace actionLogTailBench
