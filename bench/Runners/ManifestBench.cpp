// Describing a work copy of 20,000 files and 500 MB for a lending machine, warm: git's
// listing, the choice of what may travel and every file's size, mode and SHA-256, as a
// dispatch does it before its job.start; beside it `git ls-files -z | xargs -0 sha256sum`
// over the same copy.

#include "GitWorkCopy.hpp"
#include "TermCore/Runners/RemoteDispatch.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <variant>

namespace manifestBench {
namespace {

namespace fs = std::filesystem;

constexpr int fileCount = 20000;
constexpr std::size_t fileBytes = 25'000;

const benchrunner::GitWorkCopy& workCopy() {
    static benchrunner::GitWorkCopy copy("runner-manifest-bench", fileCount, fileBytes);
    return copy;
}

void BM_RunnerManifest(benchmark::State& state) {
    const benchrunner::GitWorkCopy& copy = workCopy();
    RunnerTarget target{"bench", "Bench", {}, "127.0.0.1:9"};
    auto client = std::make_shared<RunnerClient>(target, Crypto::X25519Key::generate(), std::nullopt, "bench");
    RemoteDispatch dispatch(target, client, copy.copy().parent_path() / "results");
    RemoteDispatch::Job job{"M-1", "bench", {"true"}, copy.copy().string(), 60, {}};
    for (auto _ : state) {
        auto prepared = dispatch.prepare(job);
        auto* ready = std::get_if<RemoteDispatch::Prepared>(&prepared);
        if (!ready) {
            state.SkipWithError(std::get<RemoteDispatch::Refusal>(prepared).reason.c_str());
            break;
        }
        Snapshot::Manifest manifest = Snapshot::manifest(ready->root.string(), ready->files);
        if (manifest.size() != fileCount) state.SkipWithError("not every file was described");
        benchmark::DoNotOptimize(manifest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * static_cast<std::int64_t>(fileBytes));
}
BENCHMARK(BM_RunnerManifest)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_GitLsFilesSha256sum(benchmark::State& state) {
    const benchrunner::GitWorkCopy& copy = workCopy();
    std::string line = "cd '" + copy.copy().string() + "' && git ls-files -z | xargs -0 sha256sum > /dev/null";
    for (auto _ : state)
        if (std::system(line.c_str()) != 0) state.SkipWithError("git or sha256sum failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * static_cast<std::int64_t>(fileBytes));
}
BENCHMARK(BM_GitLsFilesSha256sum)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
}  // namespace manifestBench
