// Output of `cat` through the session host with one client draining it, beside a tmux
// session with its client on a pseudo-terminal and a bare pseudo-terminal, on the same
// 80-column ASCII, SGR-heavy and CJK files as the screen mirror's benchmark; each run
// times the whole cat, from the start of the program to the end of its output. The host's
// benchmarks run tmux on the same file right after and print both times ("host_s",
// "tmux_s") and the host's throughput as a multiple of tmux's ("vs_tmux", goal >= 2).

#include "Elapsed.hpp"
#include "TermBenchCorpus.hpp"
#include "TmuxServer.hpp"

#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "TermCore/Host/TermHost.hpp"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <set>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

using namespace termbench;

// Reads the terminal until no program holds it any more; the bytes read.
std::size_t drain(int master) {
    std::size_t total = 0;
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n > 0) total += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else return total;
    }
}

// Runs `argv` on a new 80×24 terminal and drains it; the bytes read.
std::size_t runOnTerminal(const std::vector<std::string>& argv) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("TMUX");
        ::unsetenv("TMUX_PANE");
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    std::size_t total = drain(master);
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return total;
}

void barePty(benchmark::State& state, const std::string& kind) {
    fs::path file = corpus(kind);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::size_t bytes = runOnTerminal({"/bin/cat", file.string()});
        state.SetIterationTime(benchtools::microsSince(start) / 1e6);
        state.counters["read"] = static_cast<double>(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

// Seconds of one whole cat of `file` in a tmux session whose client is on a terminal.
double tmuxCat(const fs::path& file) {
    TmuxServer server("client");
    auto start = std::chrono::steady_clock::now();
    runOnTerminal({tmuxProgram, "-L", server.socket(), "-f", "/dev/null", "-u", "new-session", "-x", "80", "-y", "24",
                   "cat " + file.string()});
    return benchtools::microsSince(start) / 1e6;
}

void tmuxClient(benchmark::State& state, const std::string& kind) {
    fs::path file = corpus(kind);
    for (auto _ : state) state.SetIterationTime(tmuxCat(file));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

// A blocking client of the host: creates a session that cats the file and reads every
// frame until the session has ended; the output bytes read.
std::size_t catThroughHost(const std::string& path, const fs::path& file) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    Term::TermMessage create;
    create.op = "create";
    create.cols = 80;
    create.rows = 24;
    create.command = "exec cat " + file.string();
    std::string bytes = Term::TermFrame::control(create).encoded();
    (void)!::write(fd, bytes.data(), bytes.size());
    Term::TermFrameReader reader;
    std::vector<char> buffer(1 << 20);
    std::size_t total = 0;
    for (bool ended = false; !ended;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (const auto& frame : reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            if (frame.kind == Term::TermFrame::Kind::output) total += frame.bytes.size();
            if (frame.kind == Term::TermFrame::Kind::control && frame.message.op == "exited") ended = true;
        }
    }
    ::close(fd);
    return total;
}

void hostClient(benchmark::State& state, const std::string& kind) {
    fs::path file = corpus(kind);
    fs::path folder = benchFolder() / ("host-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Term::TermHost host((folder / "term.sock").string());
    host.shell = "/bin/sh";
    host.integrationFolder = folder / "shell-integration";
    host.remoteFolder = folder / "remote";
    host.start();
    double hostSeconds = 0;
    double tmuxSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::size_t bytes = catThroughHost(host.path(), file);
        hostSeconds = benchtools::microsSince(start) / 1e6;
        state.SetIterationTime(hostSeconds);
        state.counters["read"] = static_cast<double>(bytes);
        state.PauseTiming();
        tmuxSeconds = tmuxCat(file);
        state.ResumeTiming();
    }
    state.counters["host_s"] = hostSeconds;
    state.counters["tmux_s"] = tmuxSeconds;
    state.counters["vs_tmux"] = hostSeconds > 0 ? tmuxSeconds / hostSeconds : 0.0;
    host.stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void BM_HostCatAscii(benchmark::State& state) { hostClient(state, "ascii"); }
void BM_TmuxClientCatAscii(benchmark::State& state) { tmuxClient(state, "ascii"); }
void BM_BarePtyCatAscii(benchmark::State& state) { barePty(state, "ascii"); }
void BM_HostCatSgr(benchmark::State& state) { hostClient(state, "sgr"); }
void BM_TmuxClientCatSgr(benchmark::State& state) { tmuxClient(state, "sgr"); }
void BM_BarePtyCatSgr(benchmark::State& state) { barePty(state, "sgr"); }
void BM_HostCatCjk(benchmark::State& state) { hostClient(state, "cjk"); }
void BM_TmuxClientCatCjk(benchmark::State& state) { tmuxClient(state, "cjk"); }
void BM_BarePtyCatCjk(benchmark::State& state) { barePty(state, "cjk"); }
BENCHMARK(BM_HostCatAscii)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmuxClientCatAscii)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePtyCatAscii)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostCatSgr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmuxClientCatSgr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePtyCatSgr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostCatCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmuxClientCatCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePtyCatCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A client that creates `count` sessions catting `file` and reads until all the output
// has come; false when the host went away first.
bool fillSessions(const std::string& path, const fs::path& file, int count) {
    int fd = -1;
    for (int attempt = 0; attempt < 500 && fd < 0; ++attempt) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
            ::usleep(10'000);
        }
    }
    if (fd < 0) return false;
    for (int i = 0; i < count; ++i) {
        Term::TermMessage create;
        create.op = "create";
        create.cols = 80;
        create.rows = 24;
        create.command = "cat " + file.string() + "; printf 'filled\\n'; exec sleep 1000000";
        std::string bytes = Term::TermFrame::control(create).encoded();
        (void)!::write(fd, bytes.data(), bytes.size());
    }
    Term::TermFrameReader reader;
    std::vector<char> buffer(1 << 20);
    std::map<std::string, std::string> tails;
    std::set<std::string> filled;
    while (filled.size() < static_cast<std::size_t>(count)) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (const auto& frame : reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            if (frame.kind != Term::TermFrame::Kind::output || filled.count(frame.session)) continue;
            // The last few bytes of each session, enough to see its closing line.
            std::string& tail = tails[frame.session];
            tail += frame.bytes;
            if (tail.find("filled\r\n") != std::string::npos) filled.insert(frame.session);
            else if (tail.size() > 16) tail.erase(0, tail.size() - 16);
        }
    }
    ::close(fd);
    return filled.size() == static_cast<std::size_t>(count);
}

// The host process's resident memory with 20 sessions of 10,000 full lines each.
void BM_HostTwentySessionsMemory(benchmark::State& state) {
    fs::path file = fullScrollback();
    for (auto _ : state) {
        fs::path folder = benchFolder() / ("host-memory-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // not left behind should this program be stopped
            ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
            ::setenv("HOME", folder.c_str(), 1);
            ::execl(TAVVAN_BINARY, TAVVAN_BINARY, "term-host", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (!fillSessions((folder / "TavrinVantor/term.sock").string(), file, 20)) state.SkipWithError("no host");
        state.counters["kib"] = static_cast<double>(residentKib(pid));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}
BENCHMARK(BM_HostTwentySessionsMemory)->Iterations(1);

// The tmux server's resident memory with 20 panes of 10,000 full lines each
// (`history-limit 10000`).
void BM_TmuxTwentyPanesMemory(benchmark::State& state) {
    fs::path file = fullScrollback();
    for (auto _ : state) {
        TmuxServer server("twenty");
        const std::string& socket = server.socket();
        tmux(socket, {"-f", "/dev/null", "-u", "start-server", ";", "set", "-g", "history-limit", "10000", ";",
                      "new-session", "-d", "-x", "80", "-y", "24", catsThenSignals(socket, file, "pane0")});
        tmux(socket, {"wait-for", "pane0"});
        for (int i = 1; i < 20; ++i) {
            std::string channel = "pane" + std::to_string(i);
            tmux(socket, {"new-window", "-d", catsThenSignals(socket, file, channel)});
            tmux(socket, {"wait-for", channel});
        }
        long pid = std::atol(tmux(socket, {"display", "-p", "#{pid}"}).c_str());
        state.counters["kib"] = static_cast<double>(residentKib(pid));
    }
}
BENCHMARK(BM_TmuxTwentyPanesMemory)->Iterations(1);

}  // namespace
