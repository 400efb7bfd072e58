// The network trail's day book from outside: `trail-driver book` and `tavvan nettrail
// --replay` over 1,000,000 flow events (a "new" with its AI session and a "gone" for each of
// 500,000 flows, 200 sessions reaching the same 50 of 5,000 owners) beside `jq -c . EVENTS >
// /dev/null` over the same file. Peak resident memory ("rss_kib") is reported at 100,000 and 1,000,000 events, and
// for the same counts of flows that never close (the book forgets the oldest past 65,536).
// Files are made once per run under $TMPDIR (or /tmp).

#include "ProgramRun.hpp"
#include "RunFolder.hpp"
#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/RawDeflate.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace trailBookBench {

namespace {

namespace fs = std::filesystem;

constexpr int owners = 5000;
constexpr int ownersReached = 50;
constexpr int sessions = 200;

// Owner i announces 16.0.i/24 (i < 256 · 256).
std::string addressOf(int owner, int host) {
    return "16." + std::to_string(owner >> 8) + "." + std::to_string(owner & 0xFF) + "." + std::to_string(host);
}

void writeEvents(const fs::path& file, int events, bool close) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    const double start = 1797400800;  // 2026-12-16 06:00 UTC; the run stays in that day
    for (int i = 0, flow = 0; i < events; ++flow) {
        int session = flow % sessions;
        int owner = (flow / sessions) % ownersReached * (owners / ownersReached);
        double t = start + i * 0.005;
        std::fprintf(out,
                     "{\"ev\":\"new\",\"t\":%.3f,\"id\":%d,\"processID\":%d,\"remoteAddress\":\"%s:443\","
                     "\"ai\":{\"pid\":%d,\"name\":\"claude\",\"cwd\":\"/home/u/project-%d\"}}\n",
                     t, flow, 20000 + session, addressOf(owner, 1 + flow % 200).c_str(), 10000 + session, session);
        ++i;
        if (close && i < events) {
            std::fprintf(out,
                         "{\"ev\":\"gone\",\"t\":%.3f,\"id\":%d,\"processID\":%d,\"remoteAddress\":\"%s:443\","
                         "\"rxBytes\":%d,\"txBytes\":%d,\"provider\":\"TCP\"}\n",
                         t + 0.002, flow, 20000 + session, addressOf(owner, 1 + flow % 200).c_str(), 4096 + flow % 977,
                         512 + flow % 131);
            ++i;
        }
    }
    std::fclose(out);
}

// The table and the event files, made once per run; their folder goes when the run ends.
struct Files {
    benchtools::RunFolder run{"tavrin-trail-bench-"};
    const fs::path& folder = run.path();
    fs::path table = folder / "asn-table.bin";
    fs::path closed100k = folder / "closed-100k.jsonl";
    fs::path closed1M = folder / "closed-1M.jsonl";
    fs::path open100k = folder / "open-100k.jsonl";
    fs::path open1M = folder / "open-1M.jsonl";

    Files() {
        std::vector<std::string> names;
        std::vector<AsnTable::Asn> asns;
        std::vector<AsnTable::RangeText> v4;
        for (int i = 0; i < owners; ++i) {
            names.push_back("OWNER-" + std::to_string(i));
            asns.push_back({static_cast<std::uint32_t>(64512 + i), static_cast<std::uint32_t>(i), "DE"});
            v4.push_back({addressOf(i, 0), addressOf(i, 255), static_cast<std::uint32_t>(i)});
        }
        std::ofstream(table, std::ios::binary) << RawDeflate::deflate(AsnTable::raw("2026-12-16", names, asns, v4, {}));
        writeEvents(closed100k, 100'000, true);
        writeEvents(closed1M, 1'000'000, true);
        writeEvents(open100k, 100'000, false);
        writeEvents(open1M, 1'000'000, false);
    }
};

const Files& files() {
    static const Files made;
    return made;
}

// One book run over `events` in a data directory of its own; the peak resident KiB.
long runBook(const fs::path& events) {
    const Files& f = files();
    fs::path store = f.folder / "store";
    std::error_code ignored;
    fs::remove_all(store, ignored);
    ::setenv("TAVVAN_STORE_DIR", store.c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    return benchtools::runProgram({TRAIL_DRIVER, "book", "--asn", f.table.string(), "--learning-hours", "0"},
                                  events.string());
}

void BM_TrailBookMillionEvents(benchmark::State& state) {
    const Files& f = files();
    long rss = 0;
    for (auto _ : state) rss = runBook(f.closed1M);
    state.counters["rss_kib"] = static_cast<double>(rss);
    state.counters["events"] = 1'000'000;
}
BENCHMARK(BM_TrailBookMillionEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One replay of `events`; the peak resident KiB. The replay writes no file.
long runReplay(const fs::path& events) {
    const Files& f = files();
    ::setenv("TZ", "UTC", 1);
    return benchtools::runProgram(
        {TAVVAN_BINARY, "nettrail", "--replay", events.string(), "--asn", f.table.string(), "--learning-hours", "0"});
}

void BM_NettrailReplayMillionEvents(benchmark::State& state) {
    const Files& f = files();
    long rss = 0;
    for (auto _ : state) rss = runReplay(f.closed1M);
    state.counters["rss_kib"] = static_cast<double>(rss);
    state.counters["events"] = 1'000'000;
}
BENCHMARK(BM_NettrailReplayMillionEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak memory of the replay at 100 k and 1 M events of flows that close: flat when the
// recording is read a line at a time.
void BM_NettrailReplayPeakMemory(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) {
        state.counters["closed_100k_kib"] = static_cast<double>(runReplay(f.closed100k));
        state.counters["closed_1M_kib"] = static_cast<double>(runReplay(f.closed1M));
    }
}
BENCHMARK(BM_NettrailReplayPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_JqCompactSameEvents(benchmark::State& state) {
    const Files& f = files();
    long rss = 0;
    for (auto _ : state) rss = benchtools::runProgram({"/usr/bin/jq", "-c", ".", f.closed1M.string()});
    state.counters["rss_kib"] = static_cast<double>(rss);
}
BENCHMARK(BM_JqCompactSameEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak memory: closed flows at 100 k and 1 M events, and flows that never close.
void BM_TrailBookPeakMemory(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) {
        state.counters["closed_100k_kib"] = static_cast<double>(runBook(f.closed100k));
        state.counters["closed_1M_kib"] = static_cast<double>(runBook(f.closed1M));
        state.counters["open_100k_kib"] = static_cast<double>(runBook(f.open100k));
        state.counters["open_1M_kib"] = static_cast<double>(runBook(f.open1M));
    }
}
BENCHMARK(BM_TrailBookPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace trailBookBench
