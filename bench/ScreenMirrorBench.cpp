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

constexpr const char* tmuxProgram = "/usr/bin/tmux";

fs::path benchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "tavrin-term-bench";
}

std::size_t mirrorFileBytes() {
    const char* mb = std::getenv("TAVRIN_TERM_BENCH_MB");
    long n = mb ? std::atol(mb) : 256;
    return static_cast<std::size_t>(n > 0 ? n : 256) << 20;
}

std::string asciiLine(unsigned n) {
    std::string line;
    for (unsigned i = 0; i < 80; ++i) line += static_cast<char>('!' + (n * 7 + i) % 94);
    return line + "\r\n";
}

std::string sgrLine(unsigned n) {
    std::string line;
    for (unsigned word = 0; word < 16; ++word) {
        unsigned k = n * 16 + word;
        if (k % 2 == 0) line += "\x1b[38;5;" + std::to_string(k % 256) + "m";
        else line += "\x1b[48;2;" + std::to_string(k % 256) + ";" + std::to_string((k * 3) % 256) + ";" + std::to_string((k * 7) % 256) + "m";
        if (k % 5 == 0) line += "\x1b[1;4m";
        line += "word" + std::string(1, static_cast<char>('a' + k % 26));
        if (k % 5 == 0) line += "\x1b[0m";
    }
    return line + "\x1b[0m\r\n";
}

std::string cjkLine(unsigned n) {
    std::string line;
    for (unsigned i = 0; i < 36; ++i) {
        char32_t c = 0x4E00 + (n * 36 + i) % 0x5000;
        line += static_cast<char>(0xE0 | (c >> 12));
        line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        line += static_cast<char>(0x80 | (c & 0x3F));
        if (i % 4 == 0) line += "e\xcc\x81";  // a letter with a combining acute accent
        if (i % 9 == 0) line += "a\xcc\x81\xcc\xa3";
    }
    return line + "\r\n";
}

// The file of one kind, made once.
fs::path corpus(const std::string& kind) {
    fs::path file = benchFolder() / (kind + "-" + std::to_string(mirrorFileBytes() >> 20) + "mb.txt");
    if (fs::exists(file) && fs::file_size(file) >= mirrorFileBytes()) return file;
    fs::create_directories(benchFolder());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (unsigned n = 0; written < mirrorFileBytes(); ++n) {
        std::string line = kind == "ascii" ? asciiLine(n) : kind == "sgr" ? sgrLine(n) : cjkLine(n);
        out << line;
        written += line.size();
    }
    return file;
}

// Runs tmux on the benchmark's socket; its output when asked for.
std::string tmux(const std::string& socket, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-L", socket});
    Bounded::Options options;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, 4) != "TMUX" && std::string_view(*e).substr(0, 3) != "LC_")
            environment.emplace_back(*e);
    environment.emplace_back("LC_ALL=C.UTF-8");
    options.environment = environment;
    return Bounded::run(tmuxProgram, arguments, 600, options).output;
}

// A socket name no server of an earlier run still holds while it shuts down.
std::string freshSocket(const std::string& purpose) {
    static int count = 0;
    return "tavrin-term-bench-" + purpose + "-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

std::string catsThenSignals(const std::string& socket, const fs::path& file, const std::string& channel) {
    return "sh -c 'stty raw -echo; cat " + file.string() + "; " + tmuxProgram + " -L " + socket + " wait-for -S " +
           channel + "; exec sleep 1000000'";
}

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
        std::string socket = freshSocket("cat");
        auto start = std::chrono::steady_clock::now();
        tmuxPaneCats(socket, file);
        state.SetIterationTime(benchtools::microsSince(start) / 1e6);
        tmux(socket, {"kill-server"});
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
fs::path fullScrollback() {
    fs::path file = benchFolder() / "scrollback-10024-lines.txt";
    if (fs::exists(file)) return file;
    fs::create_directories(benchFolder());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (unsigned n = 0; n < 10024; ++n) out << asciiLine(n);
    return file;
}

long residentKib(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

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
        std::string socket = freshSocket("memory");
        tmuxPaneCats(socket, empty);
        long pid = std::atol(tmux(socket, {"display", "-p", "#{pid}"}).c_str());
        long before = residentKib(pid);
        tmux(socket, {"new-window", "-d", catsThenSignals(socket, file, "loaded")});
        tmux(socket, {"wait-for", "loaded"});
        long after = residentKib(pid);
        std::string history = tmux(socket, {"display", "-p", "-t", ":1", "#{history_size}"});
        state.counters["kib"] = static_cast<double>(after - before);
        state.counters["history"] = std::atof(history.c_str());
        tmux(socket, {"kill-server"});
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
    std::string socket = freshSocket("capture");
    tmuxPaneCats(socket, fullScrollback());
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = tmux(socket, {"capture-pane", "-p", "-e", "-S", "-"}).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    tmux(socket, {"kill-server"});
    if (bytes == 0) state.SkipWithError("tmux captured nothing");
}
BENCHMARK(BM_TmuxCapturePane)->Unit(benchmark::kMillisecond);

}  // namespace
