// The terminal pane on a display (run it under xvfb-run), 150 × 40 cells, beside tmux:
// - "cat_<kind>": `cat` of 50 MB (ASCII, SGR, CJK; TAVRIN_TERM_BENCH_MB sets the size) on a
//   pseudo-terminal whose output a reader thread hands to the GUI thread as the session
//   host's client does (pausing while more than 8 MiB waits), until the end mark that
//   follows the file is painted; "tmux_s" the same file cat in a tmux pane whose attached
//   client writes to a pseudo-terminal drained by this program, until `wait-for`;
//   "vs_tmux" the ratio. Meanwhile a 10 ms GUI timer's lateness ("late_p99_ms") and the
//   pane's paints per second ("paints_per_s") and the share of the time spent painting
//   ("paint_share").
// - "key_echo": 1000 key presses into the pane, 20 ms apart (a fast typist's pace), each
//   until its echo (the terminal's own echo on the pseudo-terminal) is painted, "p50_ms"
//   and "p99_ms"; "tmux_p50_ms" and "tmux_p99_ms" the same keys at the same pace written
//   to an attached tmux client until their echo comes back from it.

#include "../TermBenchCorpus.hpp"
#include "../TmuxServer.hpp"

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace paneBench {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int cols = 150;
constexpr int rows = 40;
constexpr std::size_t readPause = 8u << 20;
const std::string endMark = "TAVRIN-END-OF-OUTPUT";

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

// A program on a pseudo-terminal of 150 × 40; the master side is ours.
struct PtyProgram {
    int master = -1;
    pid_t pid = -1;

    explicit PtyProgram(const std::vector<std::string>& argv) {
        winsize size{};
        size.ws_col = cols;
        size.ws_row = rows;
        pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::unsetenv("TMUX");
            ::unsetenv("TMUX_PANE");
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~PtyProgram() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }
};

// The pane, noting when a paint first shows its end mark or a changed cursor.
class MeasuredPane : public HostTerminalView {
public:
    std::function<void()> painted;
    double paintMs = 0;  // spent painting

protected:
    void paintEvent(QPaintEvent* event) override {
        auto start = Steady::now();
        HostTerminalView::paintEvent(event);
        paintMs += msSince(start);
        if (painted) painted();
    }
};

// Reads the pseudo-terminal on a thread of its own and hands what it reads to the pane on
// the GUI thread, holding back while more than 8 MiB waits there.
class PaneFeeder {
public:
    PaneFeeder(MeasuredPane& pane, int master) : pane_(pane), master_(master) {
        QObject::connect(&pane, &HostTerminalView::outputFed, &pane, [this] {
            taken_.store(handed_ - pane_.pendingOutput());
        });
        thread_ = std::thread([this] { run(); });
    }
    ~PaneFeeder() {
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        std::vector<char> buffer(65536);
        while (!stop_) {
            if (posted_.load() - taken_.load() > readPause) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::read(master_, buffer.data(), buffer.size());
            if (n <= 0) break;
            auto chunk = std::make_shared<std::string>(buffer.data(), static_cast<std::size_t>(n));
            posted_ += chunk->size();
            QMetaObject::invokeMethod(&pane_, [this, chunk] {
                handed_ += chunk->size();
                pane_.receiveOutput(*chunk);
            }, Qt::QueuedConnection);
        }
    }

    MeasuredPane& pane_;
    int master_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> posted_{0};
    std::atomic<std::size_t> taken_{0};
    std::size_t handed_ = 0;  // GUI thread
};

std::unique_ptr<MeasuredPane> shownPane() {
    auto pane = std::make_unique<MeasuredPane>();
    PaneLook look = PaneLook::standard();
    look.font = QFont(QStringLiteral("DejaVu Sans Mono"));
    look.font.setPointSizeF(11);
    pane->applyLook(look);
    pane->resize(static_cast<int>(pane->cellSize().width() * cols + 0.99), static_cast<int>(pane->cellSize().height() * rows));
    pane->show();
    pane->activateWindow();
    pane->setFocus();
    QCoreApplication::processEvents();
    return pane;
}

bool screenShows(const HostTerminalView& pane, const std::string& text) {
    const auto& t = pane.terminal();
    for (long r = t.topRow(); r < t.topRow() + t.rows(); ++r)
        if (t.lineText(r).find(text) != std::string::npos) return true;
    return false;
}

// The seconds until the end mark was painted; none when it was not within ten minutes.
std::optional<double> paneCats(const fs::path& file, std::vector<double>& lateness, double& paintsPerSecond,
                               double& paintShare) {
    auto pane = shownPane();
    bool done = false;
    pane->painted = [&] {
        if (!done && screenShows(*pane, endMark)) done = true;
    };
    lateness.clear();
    QElapsedTimer tick;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        lateness.push_back(std::max<double>(0, static_cast<double>(tick.nsecsElapsed()) / 1e6 - 10));
        tick.restart();
    });
    long paintsBefore = pane->paintCount();
    auto start = Steady::now();
    PtyProgram cat({"sh", "-c", "stty raw -echo; cat '" + file.string() + "'; printf '\\r\\n" + endMark + "'; exec sleep 1000"});
    PaneFeeder feeder(*pane, cat.master);
    tick.start();
    timer.start();
    while (!done && msSince(start) < 600000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    double seconds = msSince(start) / 1000;
    timer.stop();
    paintsPerSecond = static_cast<double>(pane->paintCount() - paintsBefore) / seconds;
    paintShare = pane->paintMs / 1000 / seconds;
    if (!done) return std::nullopt;
    return seconds;
}

// Drains a pseudo-terminal's master on a thread until stopped.
class Drain {
public:
    explicit Drain(int fd) : thread_([this, fd] {
        std::vector<char> buffer(65536);
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (::read(fd, buffer.data(), buffer.size()) <= 0) break;
        }
    }) {}
    ~Drain() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The seconds until the pane signalled its end; none when it did not within ten minutes.
std::optional<double> tmuxCats(const fs::path& file) {
    termbench::TmuxServer server("pane");
    const std::string& socket = server.socket();
    auto start = Steady::now();
    PtyProgram client({termbench::tmuxProgram, "-L", socket, "-f", "/dev/null", "-u", "new-session", "-x",
                       std::to_string(cols), "-y", std::to_string(rows),
                       termbench::catsThenSignals(socket, file, "done")});
    Drain drain(client.master);
    // the server may not be up yet: wait-for answers once it is
    Bounded::Options options;
    options.environment = termbench::tmuxEnvironment();
    while (msSince(start) < 600000) {
        auto waited = Bounded::run(termbench::tmuxProgram, {"-L", socket, "wait-for", "done"}, 600, options);
        if (waited.status == 0) return msSince(start) / 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

void catBench(benchmark::State& state, const std::string& kind) {
    if (::access(termbench::tmuxProgram, X_OK) != 0) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    fs::path file = termbench::corpus(kind);
    std::vector<double> lateness;
    double paints = 0;
    double paintShare = 0;
    double pane = 0;
    double tmux = 0;
    for (auto _ : state) {
        std::optional<double> paneSeconds = paneCats(file, lateness, paints, paintShare);
        std::optional<double> tmuxSeconds = tmuxCats(file);
        if (!paneSeconds || !tmuxSeconds) {
            state.SkipWithError(!paneSeconds ? "the pane did not paint the end mark within ten minutes"
                                             : "tmux did not signal the end within ten minutes");
            break;
        }
        pane = *paneSeconds;
        tmux = *tmuxSeconds;
        state.SetIterationTime(pane);
    }
    state.counters["pane_s"] = pane;
    state.counters["tmux_s"] = tmux;
    state.counters["vs_tmux"] = pane / tmux;
    state.counters["late_p99_ms"] = percentile(lateness, 0.99);
    state.counters["paints_per_s"] = paints;
    state.counters["paint_share"] = paintShare;
    state.counters["mb"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}

void BM_PaneCatAscii(benchmark::State& state) { catBench(state, "ascii"); }
BENCHMARK(BM_PaneCatAscii)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
void BM_PaneCatSgr(benchmark::State& state) { catBench(state, "sgr"); }
BENCHMARK(BM_PaneCatSgr)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
void BM_PaneCatCjk(benchmark::State& state) { catBench(state, "cjk"); }
BENCHMARK(BM_PaneCatCjk)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

constexpr int keyCount = 1000;
constexpr int keyGapMs = 20;

// The character typed for key `i`: letters, and a carriage return every 100 keys (not
// measured) so the echo never reaches the row's end. The programs echo with -echoctl, so
// the carriage return comes back as itself rather than as "^M".
char keyFor(int i) { return static_cast<char>('a' + i % 26); }

// The times of the keys whose echo was painted; it stops at the first echo that was not
// painted within 10 s.
std::vector<double> paneKeyEchoes() {
    auto pane = shownPane();
    PtyProgram shell({"sh", "-c", "stty raw echo -echoctl; exec cat > /dev/null"});
    pane->session = "bench";
    pane->links.input = [&](const std::string&, std::string_view bytes) {
        if (::write(shell.master, bytes.data(), bytes.size()) < 0) return;
    };
    PaneFeeder feeder(*pane, shell.master);
    // the program is ready once an echo comes back
    bool seen = false;
    pane->painted = [&] { seen = pane->terminal().cursorColumn() > 0; };
    auto waitFor = [&](bool& flag) {
        auto start = Steady::now();
        while (!flag && msSince(start) < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return flag;
    };
    auto type = [&](char c) {
        QKeyEvent press(QEvent::KeyPress, c == '\r' ? Qt::Key_Return : Qt::Key_A + (c - 'a'), Qt::NoModifier,
                        QString(QChar(c)));
        QCoreApplication::sendEvent(pane.get(), &press);
    };
    type('a');
    std::vector<double> times;
    if (!waitFor(seen)) return times;
    for (int i = 0; i < keyCount; ++i) {
        if (i % 100 == 0) {
            bool home = false;
            pane->painted = [&] { home = pane->terminal().cursorColumn() == 0; };
            type('\r');
            if (!waitFor(home)) return times;
            pane->painted = {};
        }
        auto pause = Steady::now();
        while (msSince(pause) < keyGapMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        int column = pane->terminal().cursorColumn();
        bool echoed = false;
        pane->painted = [&] { echoed = pane->terminal().cursorColumn() != column; };
        auto start = Steady::now();
        type(keyFor(i));
        if (!waitFor(echoed)) return times;
        pane->painted = {};  // it refers to this turn's flag
        times.push_back(msSince(start));
    }
    return times;
}

// The same for an attached tmux client: it stops at the first echo that did not come back
// within 10 s.
std::vector<double> tmuxKeyEchoes() {
    termbench::TmuxServer server("keys");
    const std::string& socket = server.socket();
    PtyProgram client({termbench::tmuxProgram, "-L", socket, "-f", "/dev/null", "-u", "new-session", "-x",
                       std::to_string(cols), "-y", std::to_string(rows), "stty raw echo -echoctl; exec cat > /dev/null"});
    std::vector<char> buffer(65536);
    // Reads the client's output until `c` is in it; false when it did not come.
    auto readUntil = [&](char c) {
        auto start = Steady::now();
        while (msSince(start) < 10000) {
            pollfd p{client.master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            ssize_t n = ::read(client.master, buffer.data(), buffer.size());
            if (n <= 0) return false;
            if (std::find(buffer.begin(), buffer.begin() + n, c) != buffer.begin() + n) return true;
        }
        return false;
    };
    // settle: the pane's program echoes a first key
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> times;
    if (::write(client.master, "z", 1) < 0 || !readUntil('z')) return times;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (pollfd p{client.master, POLLIN, 0}; ::poll(&p, 1, 50) > 0;)
        if (::read(client.master, buffer.data(), buffer.size()) <= 0) break;
    for (int i = 0; i < keyCount; ++i) {
        if (i % 100 == 0) {
            if (::write(client.master, "\r", 1) < 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (pollfd p{client.master, POLLIN, 0}; ::poll(&p, 1, 20) > 0;)
                if (::read(client.master, buffer.data(), buffer.size()) <= 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(keyGapMs));
        char c = keyFor(i);
        auto start = Steady::now();
        if (::write(client.master, &c, 1) < 0 || !readUntil(c)) break;
        times.push_back(msSince(start));
    }
    return times;
}

void BM_PaneKeyEcho(benchmark::State& state) {
    if (::access(termbench::tmuxProgram, X_OK) != 0) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    std::vector<double> pane;
    std::vector<double> tmux;
    for (auto _ : state) {
        pane = paneKeyEchoes();
        tmux = tmuxKeyEchoes();
        if (pane.size() < keyCount || tmux.size() < keyCount) {
            state.SkipWithError(pane.size() < keyCount ? "a key's echo was not painted within 10 s"
                                                       : "a key's echo did not come back from tmux within 10 s");
            break;
        }
        state.SetIterationTime(percentile(pane, 0.5) / 1000);
    }
    state.counters["p50_ms"] = percentile(pane, 0.5);
    state.counters["p99_ms"] = percentile(pane, 0.99);
    state.counters["tmux_p50_ms"] = percentile(tmux, 0.5);
    state.counters["tmux_p99_ms"] = percentile(tmux, 0.99);
    state.counters["keys"] = static_cast<double>(pane.size());
}
BENCHMARK(BM_PaneKeyEcho)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paneBench

int main(int argc, char** argv) {
    // 50 MB files unless the size is chosen
    ::setenv("TAVRIN_TERM_BENCH_MB", "50", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
