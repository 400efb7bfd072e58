// The terminal engine beside tmux, on 256 MB each of 80-column ASCII, SGR-heavy text
// (256-colour and RGB) and CJK with combining marks: a mirror fed in 64 KiB chunks from the
// file, against a detached tmux pane that `cat`s the same file until `wait-for`. Then the
// memory of 10,000 full 80-column scrollback lines in a mirror against tmux's server with
// `history-limit 10000`, and building the mirror's 6 MiB replay against
// `tmux capture-pane -p -e -S -` of that pane.
//
// The files are made once under $TMPDIR (or /tmp) as tavrin-term-bench and kept;
// TAVRIN_TERM_BENCH_MB sets their size in megabytes (256 when unset).

#include "Elapsed.hpp"
#include "TermBenchCorpus.hpp"
#include "TmuxServer.hpp"

#include "Platform/Bounded.hpp"

#include "TermCore/Screen/ScreenMirror.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using namespace termbench;

// A detached 80×24 pane that cats `file`, with the oracle's settings; returns when the cat
// is done.
void tmuxPaneCats(const std::string& socket, const fs::path& file) {
    tmux(socket, {"-f", "/dev/null", "-u", "start-server", ";", "set", "-g", "history-limit", "10000", ";", "set", "-g",
                  "scroll-on-clear", "off", ";", "new-session", "-d", "-x", "80", "-y", "24",
                  catsThenSignals(socket, file, "done")});
    tmux(socket, {"wait-for", "done"});
}

void feedMirror(Term::ScreenMirror& mirror, const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<char> chunk(65536);
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
        mirror.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    ::close(fd);
}

void mirrorFeeds(benchmark::State& state, const std::string& kind) {
    fs::path file = corpus(kind);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Term::ScreenMirror mirror(80, 24, 10000);
        feedMirror(mirror, file);
        state.SetIterationTime(benchtools::microsSince(start) / 1e6);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void tmuxCats(benchmark::State& state, const std::string& kind) {
    if (::access(tmuxProgram, X_OK) != 0) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    fs::path file = corpus(kind);
    for (auto _ : state) {
        TmuxServer server("cat");
        auto start = std::chrono::steady_clock::now();
        tmuxPaneCats(server.socket(), file);
        state.SetIterationTime(benchtools::microsSince(start) / 1e6);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void BM_MirrorAscii(benchmark::State& state) { mirrorFeeds(state, "ascii"); }
void BM_TmuxAscii(benchmark::State& state) { tmuxCats(state, "ascii"); }
void BM_MirrorSgr(benchmark::State& state) { mirrorFeeds(state, "sgr"); }
void BM_TmuxSgr(benchmark::State& state) { tmuxCats(state, "sgr"); }
void BM_MirrorCjk(benchmark::State& state) { mirrorFeeds(state, "cjk"); }
void BM_TmuxCjk(benchmark::State& state) { tmuxCats(state, "cjk"); }
BENCHMARK(BM_MirrorAscii)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmuxAscii)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorSgr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmuxSgr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmuxCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 full 80-column scrollback lines and a screen of them.

void BM_MirrorScrollbackMemory(benchmark::State& state) {
    fs::path file = fullScrollback();
    for (auto _ : state) {
        std::size_t before = ::mallinfo2().uordblks;
        Term::ScreenMirror mirror(80, 24, 10000);
        feedMirror(mirror, file);
        state.counters["kib"] = static_cast<double>(::mallinfo2().uordblks - before) / 1024;
        state.counters["history"] = static_cast<double>(mirror.terminal().historySize());
    }
}
BENCHMARK(BM_MirrorScrollbackMemory)->Iterations(1);

// The tmux server's growth for the same lines: a second pane beside one fed nothing.
void BM_TmuxScrollbackMemory(benchmark::State& state) {
    if (::access(tmuxProgram, X_OK) != 0) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    fs::path file = fullScrollback();
    fs::path empty = benchFolder() / "empty.txt";
    std::ofstream{empty};
    for (auto _ : state) {
        TmuxServer server("memory");
        const std::string& socket = server.socket();
        tmuxPaneCats(socket, empty);
        long pid = std::atol(tmux(socket, {"display", "-p", "#{pid}"}).c_str());
        long before = residentKib(pid);
        tmux(socket, {"new-window", "-d", catsThenSignals(socket, file, "loaded")});
        tmux(socket, {"wait-for", "loaded"});
        long after = residentKib(pid);
        std::string history = tmux(socket, {"display", "-p", "-t", ":1", "#{history_size}"});
        state.counters["kib"] = static_cast<double>(after - before);
        state.counters["history"] = std::atof(history.c_str());
    }
}
BENCHMARK(BM_TmuxScrollbackMemory)->Iterations(1);

void BM_MirrorReplayWithinBudget(benchmark::State& state) {
    Term::ScreenMirror mirror(80, 24, 10000);
    feedMirror(mirror, fullScrollback());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string replay = mirror.replay(Term::ScreenMirror::MaxBytes{6291456});
        bytes = replay.size();
        benchmark::DoNotOptimize(replay);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MirrorReplayWithinBudget)->Unit(benchmark::kMillisecond);

void BM_TmuxCapturePane(benchmark::State& state) {
    if (::access(tmuxProgram, X_OK) != 0) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    TmuxServer server("capture");
    const std::string& socket = server.socket();
    tmuxPaneCats(socket, fullScrollback());
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = tmux(socket, {"capture-pane", "-p", "-e", "-S", "-"}).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    if (bytes == 0) state.SkipWithError("tmux captured nothing");
}
BENCHMARK(BM_TmuxCapturePane)->Unit(benchmark::kMillisecond);

}  // namespace
