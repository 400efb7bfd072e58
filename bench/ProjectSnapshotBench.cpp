// The project snapshot on a large work copy: selecting and comparing manifests of the
// file limit, and hashing a tree of files in bounded reads.

#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Two manifests of the same count hold the same paths in the same order, whatever the salt. The
// salt is put before the last field of entries 0, 10, 20 and so on, so two salts give manifests
// that differ in one file out of ten and in no path.
Snapshot::Manifest manifestOf(std::size_t count, const std::string& salt) {
    Snapshot::Manifest out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back({"src/module" + std::to_string(i % 200) + "/file" + std::to_string(i) + ".swift",
                       static_cast<std::int64_t>(i), 420, (i % 10 == 0 ? salt : "") + std::string(64, 'a')});
    }
    return out;
}

void BM_NeedAndRemovedAtTheFileLimit(benchmark::State& state) {
    const Snapshot::Manifest older = manifestOf(Snapshot::maxFiles, "");
    // Entry 10 ends in "b" plus 64 letters here and in the 64 letters alone in the older manifest,
    // while entry 11 is equal in both. No path of the older one is missing here.
    const Snapshot::Manifest newer = manifestOf(Snapshot::maxFiles, "b");
    for (auto _ : state) {
        benchmark::DoNotOptimize(Snapshot::need(newer, older));
        benchmark::DoNotOptimize(Snapshot::removed(newer, older));
    }
}
BENCHMARK(BM_NeedAndRemovedAtTheFileLimit)->Unit(benchmark::kMillisecond);

void BM_SelectAtTheFileLimit(benchmark::State& state) {
    std::vector<std::string> listed;
    for (const Snapshot::ManifestEntry& e : manifestOf(Snapshot::maxFiles, "")) listed.push_back(e.path);
    // Answers nullopt for each path, so no path counts as a link and the callback itself adds no
    // disk access to the timing.
    const Snapshot::LinkTarget noLinks = [](const std::string&) { return std::optional<std::string>(); };
    for (auto _ : state) benchmark::DoNotOptimize(Snapshot::select("/work/proj", listed, noLinks));
}
BENCHMARK(BM_SelectAtTheFileLimit)->Unit(benchmark::kMillisecond);

// 64 files of 1 MiB and 1000 small ones.
void BM_ManifestOfAWorkCopy(benchmark::State& state) {
    char pattern[] = "/tmp/tavrin-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const fs::path root = pattern;
    std::vector<std::string> files;
    const std::string large(1048576, 'x');
    for (int i = 0; i < 64; ++i) files.push_back("large" + std::to_string(i));
    for (int i = 0; i < 1000; ++i) files.push_back("small/" + std::to_string(i) + ".txt");
    // An ofstream does not create missing folders, so this one has to exist before the small files
    // are written.
    fs::create_directories(root / "small");
    for (const std::string& f : files) std::ofstream(root / f) << (f.starts_with("large") ? large : f);
    for (auto _ : state) benchmark::DoNotOptimize(Snapshot::manifest(root.string(), files));
    // Only the large files are counted, 64 × 1048576 = 67108864 bytes an iteration. The small ones
    // hold just their own names, about 13 bytes each.
    state.SetBytesProcessed(state.iterations() * (64 * static_cast<std::int64_t>(large.size())));
    fs::remove_all(root);
}
BENCHMARK(BM_ManifestOfAWorkCopy)->Unit(benchmark::kMillisecond);

}  // namespace
