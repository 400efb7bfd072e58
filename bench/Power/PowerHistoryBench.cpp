// The power history's costs beside what they are compared with, in one run:
//  - the recorder's tick (record, then save with day files at most once a minute) beside
//    the sampling pass it rides on, over a whole day of 3-second ticks;
//  - the summary of a year read from a full folder (730 day files, the last 31 fine)
//    beside `jq -c . FILES >/dev/null` on the same day files.

#include "VantorCore/Power/PowerDayKey.hpp"
#include "VantorCore/Power/PowerHistory.hpp"
#include "VantorCore/Power/PowerListFile.hpp"
#include "VantorCore/Power/PowerRecorder.hpp"
#include "VantorCore/Power/PowerSummary.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Folder {
    Folder() {
        char pattern[] = "/tmp/tavrin-bench-power-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

void BM_RecorderBesideSampling(benchmark::State& state) {
    for (auto _ : state) {
        Sampler sampler(VantorConfig::defaults(), 0.06);
        sampler.sample();
        constexpr int passes = 100;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(sampler.sample());
        const double pass = secondsSince(start) / passes;

        Folder folder;
        PowerRecorder recorder(folder.path / "power", true, {[](bool, double) { return PowerRecorder::MeterReading{80, true}; }, {}});
        SensorReport report;
        report.systemWatts = 42;
        PowerReading ups;
        ups.kind = PowerReading::Kind::ups;
        ups.name = "UPS";
        ups.percent = 100;
        report.ups = ups;
        constexpr int ticks = 28'800;  // a day of 3-second ticks
        double wall = Clock::secondsSince1970(Clock::now()), uptime = 1000;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < ticks; ++i) {
            report.systemWatts = 40 + i % 11;
            recorder.record(report, Clock::fromSecondsSince1970(wall), uptime);
            wall += 3;
            uptime += 3;
        }
        const double tick = secondsSince(start) / ticks;
        state.counters["sampling_pass_ms"] = pass * 1e3;
        state.counters["recorder_tick_us"] = tick * 1e6;
        state.counters["recorder_percent_of_pass"] = 100 * tick / pass;
    }
}
BENCHMARK(BM_RecorderBesideSampling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A full folder: 730 days of history ending today, the last 31 in 5-minute buckets and
// the older ones compacted to hours, every bucket with UPS and machine watts.
void fill(const fs::path& folder, Date now) {
    const double today = std::floor(Clock::secondsSince1970(now) / 86'400) * 86'400;
    for (int day = 0; day < 730; ++day) {
        const double midnight = today - day * 86'400.0;
        const std::int64_t length = day < 31 ? 300 : 3600;
        const double size = static_cast<double>(length);
        std::vector<PowerBucket> buckets;
        for (double t = midnight; t < midnight + 86'400; t += size) {
            PowerBucket b(Clock::fromSecondsSince1970(t), length);
            b.covered = size;
            b.ups = PowerBucket::Meter{0.02 * size, size, 90};
            b.mac = PowerBucket::Meter{0.012 * size, size, 60};
            buckets.push_back(b);
        }
        PowerListFile::write(buckets, PowerHistory::dayFile(folder, PowerDayKey::of(Clock::fromSecondsSince1970(midnight))));
    }
}

void BM_YearSummaryBesideJq(benchmark::State& state) {
    Folder folder;
    const Date now = Clock::now();
    fill(folder.path, now);
    const Date from = now - std::chrono::hours(24 * 365);
    // The day files the summary opens, for jq.
    std::string files;
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder.path / "days")) {
        const std::optional<Date> day = PowerDayKey::parse(e.path().stem().string());
        if (day && *day + std::chrono::hours(24) > from) {
            files += " " + e.path().string();
            ++count;
        }
    }
    const std::string jq = "jq -c . " + files + " >/dev/null";
    for (auto _ : state) {
        constexpr int rounds = 5;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            benchmark::DoNotOptimize(PowerSummary::read(from, now, 86'400, std::string("Europe/Berlin"), now, folder.path));
        const double read = secondsSince(start) / rounds;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            if (std::system(jq.c_str()) != 0) state.SkipWithError("jq failed");
        const double jqTime = secondsSince(start) / rounds;
        state.counters["files"] = count;
        state.counters["summary_ms"] = read * 1e3;
        state.counters["jq_ms"] = jqTime * 1e3;
        state.counters["summary_over_jq"] = read / jqTime;
    }
}
BENCHMARK(BM_YearSummaryBesideJq)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
