// The assistant connector's file tools beside the programs that do the same by hand, over the
// same trees in the same run: search by name over 99,000 entries (under the walk's limit of
// 100,000, so that both walk the whole tree) beside `find DIR -iname GLOB`, search by content over 20,000 files (400 MB, no hit) beside `grep -rIi`, and the
// first page of a 50 MB file beside `wc -l`.

#include "ProgramRun.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One scratch folder for the run, removed at the end.
struct Scratch {
    fs::path root;
    Scratch() {
        char pattern[] = "/tmp/tavrin-connector-bench-XXXXXX";
        root = fs::canonical(::mkdtemp(pattern));
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

RemoteFiles files() {
    return RemoteFiles(RemotePaths({scratch().root.string()}, scratch().root / "home", scratch().root / "remote", {}));
}

// 99,000 entries: 1,000 folders of 98 files.
const fs::path& manyEntries() {
    static const fs::path tree = [] {
        fs::path t = scratch().root / "many";
        for (int d = 0; d < 1000; ++d) {
            fs::create_directories(t / ("d" + std::to_string(d)));
            for (int f = 0; f < 98; ++f) std::ofstream(t / ("d" + std::to_string(d)) / ("file" + std::to_string(f) + ".txt"));
        }
        return t;
    }();
    return tree;
}

// 20,000 text files of 20,000 bytes each, without the word looked for.
const fs::path& bigTexts() {
    static const fs::path tree = [] {
        fs::path t = scratch().root / "texts";
        std::string line = "the quick brown fox jumps over the lazy dog 0123456789 lorem ipsum dolor sit amet\n";
        std::string body;
        while (body.size() + line.size() <= 20'000) body += line;
        body.resize(20'000, 'x');
        for (int d = 0; d < 200; ++d) {
            fs::create_directories(t / ("d" + std::to_string(d)));
            for (int f = 0; f < 100; ++f) std::ofstream(t / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt")) << body;
        }
        return t;
    }();
    return tree;
}

const fs::path& fiftyMegabytes() {
    static const fs::path file = [] {
        fs::path f = scratch().root / "fifty.log";
        std::ofstream out(f);
        std::string line(99, 'a');
        line += '\n';
        for (int i = 0; i < 500'000; ++i) out << line;
        return f;
    }();
    return file;
}

void SearchByName(benchmark::State& state) {
    const RemoteFiles f = files();
    const std::string tree = manyEntries().string();
    // A glob that matches nothing walks the whole tree, as find does.
    if (f.search(tree, "*.NOMATCH", std::nullopt, false, false, 500).find("[stopped") != std::string::npos) {
        state.SkipWithError("the walk stopped before the end of the tree");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(f.search(tree, "*.NOMATCH", std::nullopt, false, false, 500));
}
BENCHMARK(SearchByName)->Unit(benchmark::kMillisecond);

void FindByName(benchmark::State& state) {
    const std::string tree = manyEntries().string();
    for (auto _ : state) benchtools::runProgram({"/usr/bin/find", tree, "-iname", "*.NOMATCH"});
}
BENCHMARK(FindByName)->Unit(benchmark::kMillisecond);

void SearchByContent(benchmark::State& state) {
    const RemoteFiles f = files();
    const std::string tree = bigTexts().string();
    for (auto _ : state) benchmark::DoNotOptimize(f.search(tree, std::nullopt, "Zebra", false, false, 200));
}
BENCHMARK(SearchByContent)->Unit(benchmark::kMillisecond);

void GrepByContent(benchmark::State& state) {
    const std::string tree = bigTexts().string();
    for (auto _ : state) benchtools::runProgram({"/bin/grep", "-rIi", "Zebra", tree});
}
BENCHMARK(GrepByContent)->Unit(benchmark::kMillisecond);

void FirstPage(benchmark::State& state) {
    const RemoteFiles f = files();
    const std::string file = fiftyMegabytes().string();
    for (auto _ : state) benchmark::DoNotOptimize(f.read(file, 1, 2000, false));
}
BENCHMARK(FirstPage)->Unit(benchmark::kMillisecond);

void WcLines(benchmark::State& state) {
    const std::string file = fiftyMegabytes().string();
    for (auto _ : state) benchtools::runProgram({"/usr/bin/wc", "-l", file});
}
BENCHMARK(WcLines)->Unit(benchmark::kMillisecond);

}  // namespace
