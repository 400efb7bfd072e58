// `tavvan quota --cached`, which agents call to see what is left of the subscriptions,
// beside `cat` of the same quota.json in the same run: the tool's start, decoding and
// formatting are what it adds to reading the file.

#include "BusyStatus.hpp"
#include "ProgramRun.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using benchtools::runProgram;

// A quota.json as the reader leaves it after reading all three providers.
const std::string& quotaFile() {
    static const std::string file = [] {
        benchtools::fixture();  // the benchmark run's store folder
        const Date now = Clock::now();
        const auto in = [&](int hours) { return now + std::chrono::hours(hours); };
        using Kind = AIQuota::Window::Kind;
        const AIQuota quota{{
            AIQuota::Provider{"claude",
                              {AIQuota::Window(Kind::fiveHour, std::nullopt, 88, in(3)),
                               AIQuota::Window(Kind::week, std::nullopt, 60, in(90)),
                               AIQuota::Window(Kind::week, "Opus", 71, in(90))},
                              now, std::nullopt, now},
            AIQuota::Provider{"codex",
                              {AIQuota::Window(Kind::fiveHour, std::nullopt, 75, in(2)),
                               AIQuota::Window(Kind::week, std::nullopt, 39, in(100))},
                              now, std::nullopt, now},
            AIQuota::Provider{"agy",
                              {AIQuota::Window(Kind::fiveHour, std::nullopt, 72, in(4)),
                               AIQuota::Window(Kind::week, "model-b", 40)},
                              now, "agy exited 1", now},
        }};
        writeJSON(quota, AIQuotaReader::url());
        return AIQuotaReader::url().string();
    }();
    return file;
}

void BM_CatQuotaJson(benchmark::State& state) {
    const std::vector<std::string> arguments{"/bin/cat", quotaFile()};
    for (auto _ : state) runProgram(arguments);
}

void BM_TavvanQuotaCached(benchmark::State& state) {
    quotaFile();
    const std::vector<std::string> arguments{TAVVAN_BINARY, "quota", "--cached"};
    for (auto _ : state) runProgram(arguments);
}

}  // namespace

BENCHMARK(BM_CatQuotaJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TavvanQuotaCached)->Unit(benchmark::kMillisecond)->UseRealTime();
