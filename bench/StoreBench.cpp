// The store's hot paths: the snapshot-sized document written every few seconds, its read
// by every command-line call, and the action log's appends and reads.

#include "Platform/Files.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

struct Proc {
    std::int32_t pid = 0;
    std::string name, arguments, category;
    double cpuPercent = 0;
    std::uint64_t memoryBytes = 0;
    std::optional<std::int32_t> agentPid;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("name", self.name)("arguments", self.arguments)("category", self.category)(
            "cpuPercent", self.cpuPercent)("memoryBytes", self.memoryBytes)("agentPid", self.agentPid);
    }
};

struct Snapshot {
    Date timestamp;
    std::vector<Proc> processes;
    std::map<std::string, double> figures;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("timestamp", self.timestamp)("processes", self.processes)("figures", self.figures);
    }
};

// About the size of a busy machine's snapshot: 400 processes with command lines.
Snapshot snapshot() {
    Snapshot s;
    s.timestamp = Clock::now();
    for (int i = 0; i < 400; ++i) {
        s.processes.push_back(Proc{1000 + i, "proc" + std::to_string(i),
                                   "/usr/bin/proc --flag value /home/user/project/src/file" + std::to_string(i) + ".cpp",
                                   "user_app", 1.5 * i, 1024ull * 1024 * i, i % 3 ? std::optional<std::int32_t>(42) : std::nullopt});
    }
    for (int i = 0; i < 50; ++i) s.figures["metric" + std::to_string(i)] = i * 0.25;
    return s;
}

// A scratch folder for the run, removed at exit.
struct Scratch {
    fs::path dir;
    Scratch() {
        char pattern[] = "/tmp/tavrin-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

fs::path scratch() {
    static Scratch s;
    return s.dir;
}

void BM_EncodeSnapshot(benchmark::State& state) {
    Snapshot s = snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(Json::toJson(s, Json::Form::store));
}
BENCHMARK(BM_EncodeSnapshot);

void BM_SaveSnapshot(benchmark::State& state) {
    Snapshot s = snapshot();
    fs::path file = scratch() / "status.json";
    for (auto _ : state) writeJSON(s, file);
}
BENCHMARK(BM_SaveSnapshot);

// The same bytes replaced atomically without encoding: what the save costs at least.
void BM_ReplaceBytesOnly(benchmark::State& state) {
    std::string bytes = *Json::toJson(snapshot(), Json::Form::store);
    fs::path file = scratch() / "raw.json";
    for (auto _ : state) Files::writeAtomically(file, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReplaceBytesOnly);

void BM_ReadSnapshot(benchmark::State& state) {
    fs::path file = scratch() / "status.json";
    writeJSON(snapshot(), file);
    for (auto _ : state) benchmark::DoNotOptimize(VantorStore::readDocument<Snapshot>(file));
}
BENCHMARK(BM_ReadSnapshot);

void BM_AppendAction(benchmark::State& state) {
    fs::path file = scratch() / "append.jsonl";
    VantorStore::Action a{Clock::now(), "vantor", "guard_paused", 4242, "clang", "paused for memory"};
    for (auto _ : state) VantorStore::appendAction(file, a);
}
BENCHMARK(BM_AppendAction);

// A long-used log of about 50,000 lines: the whole-file read against the bounded tail.
fs::path bigLog() {
    fs::path file = scratch() / "big.jsonl";
    if (!Files::exists(file)) {
        for (int i = 0; i < 50000; ++i) {
            VantorStore::appendAction(file, VantorStore::Action{Clock::now(), "vantor", "guard_slowed", i, "proc", "detail text"});
        }
    }
    return file;
}

void BM_RecentActions12(benchmark::State& state) {
    fs::path file = bigLog();
    for (auto _ : state) benchmark::DoNotOptimize(VantorStore::recentActions(file, 12));
}
BENCHMARK(BM_RecentActions12);

void BM_TailActions32K(benchmark::State& state) {
    fs::path file = bigLog();
    for (auto _ : state) benchmark::DoNotOptimize(VantorStore::tailActions(file, 32768));
}
BENCHMARK(BM_TailActions32K);

// The application's list of the newest actions, read every tick: from a log of about
// 1 KB and from the long-used one.
fs::path smallLog() {
    fs::path file = scratch() / "small.jsonl";
    while (Files::exists(file) ? fs::file_size(file) < 1024 : true) {
        VantorStore::appendAction(file, VantorStore::Action{Clock::now(), "vantor", "guard_slowed", 1, "proc", "detail text"});
    }
    return file;
}

void BM_NewestActions12(benchmark::State& state) {
    fs::path file = state.range(0) == 0 ? smallLog() : bigLog();
    for (auto _ : state) benchmark::DoNotOptimize(VantorStore::newestActions(file, 12));
    state.counters["log_kb"] = static_cast<double>(fs::file_size(file)) / 1e3;
}
BENCHMARK(BM_NewestActions12)->Arg(0)->Arg(1);

}  // namespace
