// The wire messages: decoding and re-encoding a file of 1000 full statuses (42 apps, the
// whole monitor page), one a line, beside `jq -c .` over the same file; and choosing the
// apps a status carries out of 300 beside one stable sort of them by impact.

#include "../ProgramRun.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets the list to exactly count copies of its first entry, so a longer list is cut as well. An
// empty list makes at() throw std::out_of_range.
template <class T> void times(std::vector<T>& list, std::size_t count) {
    // A copy, not a reference: assign() replaces the elements that a reference would point into.
    const T first = list.at(0);
    list.assign(count, first);
}

// The full golden status, widened to what a busy machine sends.
RemoteStatus busyStatus(int n) {
    std::ifstream in(std::string(TAVRIN_WIRE_FIXTURES) + "/status-full.json");
    std::stringstream text;
    text << in.rdbuf();
    // The fixture has to decode and hold a monitor with core loads, and each list widened below
    // needs at least one entry to copy.
    RemoteStatus s = *Json::fromJson<RemoteStatus>(text.str(), Json::Form::wire);
    times(s.apps, 42);
    for (std::size_t i = 0; i < s.apps.size(); ++i) {
        // The copies differ by name and load: app 41 of status 7 is "App 7/41" at 51.25 CPU, and
        // app 0 is at 0.
        s.apps[i].name = "App " + std::to_string(n) + "/" + std::to_string(i);
        s.apps[i].cpu = static_cast<double>(i) * 1.25;
    }
    times(s.aiTasks, 12);
    RemoteMonitor& m = *s.monitor;
    times(m.cpuProcesses, 6);
    times(m.memoryProcesses, 8);
    times(m.diskProcesses, 5);
    times(m.temperatures, 8);
    times(*m.coreLoads, 12);
    times(m.connections, 3);
    times(m.drives, 2);
    return s;
}

const fs::path& statusFile() {
    // Written once, by whichever benchmark asks first, and then shared, so both sides read the
    // same bytes. The stream closes as the lambda returns, which flushes the file before anyone
    // opens it.
    static const fs::path file = [] {
        fs::path path = fs::temp_directory_path() / "tavrin-wire-bench-statuses.jsonl";
        std::ofstream out(path);
        for (int i = 0; i < 1000; ++i) out << *Term::wireEncoder.encode(busyStatus(i)) << '\n';
        return path;
    }();
    return file;
}

void BM_WireStatusesDecodeAndEncode(benchmark::State& state) {
    std::ifstream in(statusFile());
    // The lines are loaded before timing starts, so the loop holds no file reading, while jq's
    // time includes its start and its own reading.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            Term::TermMessage message = RemotePayload::bare("vantor.status");
            message.data = line;
            std::optional<RemoteStatus> status = RemotePayload::payload<RemoteStatus>(message);
            std::optional<std::string> again = Term::wireEncoder.encode(*status);
            // Sums the re-encoded sizes over all iterations, as SetBytesProcessed expects a total
            // for the whole run.
            bytes += again->size();
            benchmark::DoNotOptimize(again);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["file_kib"] = static_cast<double>(fs::file_size(statusFile())) / 1024;
}
BENCHMARK(BM_WireStatusesDecodeAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// User plus system time of children that have ended and been waited for; one still running adds
// nothing.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// On a shared machine wall time follows the load: jq's own processor time is counted too.
void BM_JqCompactSameStatuses(benchmark::State& state) {
    const std::string file = statusFile().string();
    // The kernel's figure covers every child since this process began, so only the difference
    // belongs to this run.
    const double before = childrenCpuSeconds();
    for (auto _ : state) benchtools::runProgram({"/usr/bin/jq", "-c", ".", file});
    state.counters["jq_cpu_ms"] =
        benchmark::Counter((childrenCpuSeconds() - before) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_JqCompactSameStatuses)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fixed arithmetic instead of random numbers gives the same apps on every run: app 1 gets 37 / 3 =
// 12.33 CPU and 940 MiB.
std::vector<AppGroup> threeHundredApps() {
    std::vector<AppGroup> apps(300);
    for (std::size_t i = 0; i < apps.size(); ++i) {
        AppGroup& a = apps[i];
        a.name = "App " + std::to_string(i);
        a.bundlePath = "/opt/app-" + std::to_string(i);
        a.cpuPercent = static_cast<double>((i * 37) % 101) / 3;
        a.memoryBytes = ((i * 7919) % 997) << 20;
        // These three conditions leave gaps: app 6 keeps the default real and private bytes, app
        // 30 the default disk rate too.
        if (i % 2) a.realBytes = ((i * 104729) % 991) << 20;
        if (i % 3) a.privateBytes = ((i * 31) % 577) << 20;
        if (i % 5) a.diskPerSec = static_cast<double>((i * 13) % 211) * 1024;
    }
    return apps;
}

void BM_AppSortTop300(benchmark::State& state) {
    const std::vector<AppGroup> apps = threeHundredApps();
    for (auto _ : state) benchmark::DoNotOptimize(topApps(apps, 12, 6));
}
BENCHMARK(BM_AppSortTop300)->Unit(benchmark::kMicrosecond);

void BM_StableSort300ByImpact(benchmark::State& state) {
    const std::vector<AppGroup> apps = threeHundredApps();
    for (auto _ : state) {
        // Sorting works in place, so each iteration needs a fresh unsorted copy; the copying is
        // part of the measured time.
        std::vector<AppGroup> copy = apps;
        std::stable_sort(copy.begin(), copy.end(), [](const AppGroup& a, const AppGroup& b) { return impactOf(a) > impactOf(b); });
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StableSort300ByImpact)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
