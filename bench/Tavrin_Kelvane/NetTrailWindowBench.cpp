// The network-trail window over a past day of 200 AI sessions with 60 destinations each,
// beside `jq -c .` of the same day file. One pass of the window: a fresh window chooses
// the day, reads and decodes its file and lays out every session (40 rows each).
// "window_ms" and "jq_ms" are the medians of five passes each, "window_vs_jq" their ratio.

#include "../ProgramRun.hpp"
#include "../RunFolder.hpp"

#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include <QComboBox>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace netTrailWindowBench {
namespace {

constexpr int sessions = 200;
constexpr int destinations = 60;
constexpr int passes = 5;
// Names the day file and is also the day written inside it, so the two agree.
const std::string dayKey = "2026-01-05";

// Builds 200 * 60 = 12,000 entries from the loop indexes alone, so apart from `now` the content is
// the same in each run.
NetTrailDay bigDay(Date now) {
    NetTrailDay day = NetTrailDay::opened(dayKey, now);
    for (int s = 0; s < sessions; ++s) {
        NetTrailSession session;
        session.agent = s % 2 ? "claude" : "codex";
        session.pid = 1000 + s;
        session.started = 77;
        session.folder = "/home/owner/Projects/p" + std::to_string(s);
        session.title = "Session " + std::to_string(s);
        NetTrailSessionDay sessionDay = NetTrailSessionDay::of(session);
        for (int d = 0; d < destinations; ++d) {
            // Names differ within a session, as the entries are keyed by them, but recur across
            // sessions: s = 3 and s = 20 both give "host5.service3.example" for d = 5.
            const std::string name = "host" + std::to_string(d) + ".service" + std::to_string(s % 17) + ".example";
            NetTrailEntry entry = NetTrailEntry::opened(name, "Owner " + std::to_string(d % 23),
                                                        static_cast<std::uint32_t>(64500 + d), now);
            entry.connections = d + 1;
            // The added 1 keeps the count above zero when d or s is 0; the largest is 1000 * (59 *
            // 199 + 1) = 11,742,000.
            entry.rx = 1000ULL * static_cast<std::uint64_t>(d * s + 1);
            entry.tx = 300ULL * static_cast<std::uint64_t>(d + s + 1);
            entry.addressCount = 2;
            entry.addresses = {"16.0." + std::to_string(d) + ".1", "16.0." + std::to_string(d) + ".2"};
            sessionDay.entries.emplace(name, std::move(entry));
        }
        // emplace keeps the first session under a key and drops later ones, so the keys must
        // differ for all 200 to reach the file.
        day.sessions.emplace(session.key(), std::move(sessionDay));
    }
    day.other = {5000, 1'000'000'000, 20'000'000};
    return day;
}

// Sorts its own copy and takes the middle value, the third smallest of five. The list must not be
// empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_NetTrailWindowBesideJq(benchmark::State& state) {
    benchtools::RunFolder folder("tavrin-trail-window-bench-");
    const std::filesystem::path file = NetTrailFiles::day(dayKey, folder.path());
    // Written once, before any timing, so the window and jq read the same bytes.
    NetTrailFiles::writeBytes(*Json::toJson(bigDay(Clock::now()), Json::Form::store), file);

    NetTrailKeeper::Options options;
    // No collector path is given, so the keeper has no program to launch.
    options.collector = [] { return std::optional<std::filesystem::path>(); };
    options.log = [](const VantorStore::Action&) {};
    NetTrailKeeper keeper(std::move(options));
    keeper.preview(1);  // on, and nothing of its own read from or written to disk

    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> window;
    std::vector<double> jq;
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            const auto start = clock::now();
            NetTrailView::Options shown;
            shown.source = [] { return QStringLiteral("bench"); };
            shown.days = folder.path();
            // Built anew inside the timed stretch, so each pass pays for construction and reading.
            // It is destroyed at the end of the pass, outside both timings.
            NetTrailView view(keeper, std::move(shown));
            view.resize(760, 600);
            // Emits the picker's signal directly, as choosing the item at index 1 would. No event
            // loop runs during the pass, so only work done within these calls is timed.
            view.dayPicker()->activated(1);
            const QSize laidOut = view.sizeHint();
            benchmark::DoNotOptimize(laidOut);
            window.push_back(ms(clock::now() - start));
            // Exactly one read is expected; without this check, a window that never opened the
            // file would pass for a fast one.
            if (view.pastDayReads() != 1) state.SkipWithError("the day was not read");

            const auto jqStart = clock::now();
            // The time includes starting the jq process, which the window's side has no
            // counterpart for.
            benchtools::runProgram({"/usr/bin/jq", "-c", ".", file.string()});
            jq.push_back(ms(clock::now() - jqStart));
        }
    }
    state.counters["window_ms"] = median(window);
    state.counters["jq_ms"] = median(jq);
    state.counters["window_vs_jq"] = median(window) / std::max(median(jq), 1e-9);
    state.counters["file_kib"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
}

}  // namespace
}  // namespace netTrailWindowBench

// One iteration is enough, since the five passes behind each median run inside it.
BENCHMARK(netTrailWindowBench::BM_NetTrailWindowBesideJq)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
