// A profile's triggers on a pane's output, over a 50 MB build log of which one line in ten
// matches one of three patterns (TAVRIN_TERM_BENCH_MB sets the size):
// - "pane_with_triggers": the log handed to a pane (offscreen, 150 × 40) in 64 KiB frames
//   as the session host's client hands output over, until the pane has taken all of it,
//   with the three triggers and without them; "with_s", "without_s" and their "ratio"
//   (the target: at most 1.25).
// - "trigger_work": the triggers alone (line cutting, cleaning and matching) over the
//   same bytes beside `grep -E -c` of the three patterns over the file; "triggers_s",
//   "grep_s" and "ratio" (the target: at most 3).

#include "../RunFolder.hpp"

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalTriggers.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace triggersBench {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

const char* const patterns[] = {"error:", "warning: .*deprecated", "FAILED|Error [0-9]+"};

std::vector<TerminalTrigger> threeTriggers() {
    std::vector<TerminalTrigger> out;
    int n = 0;
    for (const char* p : patterns) out.push_back(TerminalTrigger{"t" + std::to_string(++n), p, "bell", "", true});
    return out;
}

// A compiler's log: nine plain lines in ten, the tenth an error, a deprecation warning or
// a failed step in turn, some in colour.
const std::string& buildLog() {
    static const std::string log = [] {
        const char* mb = std::getenv("TAVRIN_TERM_BENCH_MB");
        const std::size_t size = static_cast<std::size_t>(mb ? std::atoi(mb) : 50) << 20;
        std::string out;
        out.reserve(size + 256);
        for (long i = 0; out.size() < size; ++i) {
            const std::string unit = "src/module" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".cpp";
            switch (i % 30) {
            case 9: out += "\x1b[1m" + unit + ":12:5: \x1b[31merror:\x1b[0m no member named 'x'\r\n"; break;
            case 19: out += unit + ":40:1: warning: 'f' is deprecated [-Wdeprecated-declarations]\r\n"; break;
            case 29: out += "FAILED: " + unit + ".o\r\n"; break;
            default: out += "[" + std::to_string(i) + "/99999] Building CXX object " + unit + ".o\r\n";
            }
        }
        return out;
    }();
    return log;
}

double paneTakes(const std::string& bytes, bool withTriggers) {
    HostTerminalView pane;
    pane.setAttribute(Qt::WA_DontShowOnScreen);
    pane.resize(static_cast<int>(pane.cellSize().width() * 150), static_cast<int>(pane.cellSize().height() * 40));
    pane.show();
    if (withTriggers) pane.setTriggers(threeTriggers());
    constexpr std::size_t frame = 64 * 1024;
    const auto start = Steady::now();
    for (std::size_t at = 0; at < bytes.size(); at += frame) {
        pane.receiveOutput(std::string_view(bytes).substr(at, frame));
        // The client hands over what arrived; the pane feeds on later turns.
        while (pane.pendingOutput() > 4 * HostTerminalView::outputPerTurn) QCoreApplication::processEvents();
    }
    while (pane.pendingOutput() > 0) QCoreApplication::processEvents();
    return std::chrono::duration<double>(Steady::now() - start).count();
}

void BM_PaneWithTriggers(benchmark::State& state) {
    const std::string& log = buildLog();
    double with = 0, without = 0;
    for (auto _ : state) {
        without = paneTakes(log, false);
        with = paneTakes(log, true);
        state.SetIterationTime(with);
    }
    state.counters["without_s"] = without;
    state.counters["with_s"] = with;
    state.counters["ratio"] = with / without;
}
BENCHMARK(BM_PaneWithTriggers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TriggerWork(benchmark::State& state) {
    const std::string& log = buildLog();
    benchtools::RunFolder folder("tavrin-triggers-bench");
    const fs::path file = folder.path() / "build.log";
    std::ofstream(file, std::ios::binary) << log;
    std::string expression;
    for (const char* p : patterns) expression += (expression.empty() ? "" : "|") + std::string("(") + p + ")";
    // Into a file: with its output on /dev/null grep stops at the first match.
    const std::string grep =
        "grep -E -c '" + expression + "' '" + file.string() + "' > '" + (folder.path() / "count").string() + "'";
    double triggers = 0, grepSeconds = 0;
    std::size_t fired = 0;
    for (auto _ : state) {
        TerminalTriggers t;
        t.setTriggers(threeTriggers());
        auto start = Steady::now();
        constexpr std::size_t frame = 64 * 1024;
        // Seconds apart, so every match fires: the work of each one is counted.
        double now = 0;
        for (std::size_t at = 0; at < log.size(); at += frame, now += 2) fired += t.feed(std::string_view(log).substr(at, frame), now).size();
        triggers = std::chrono::duration<double>(Steady::now() - start).count();
        start = Steady::now();
        if (std::system(grep.c_str()) != 0) state.SkipWithError("grep failed");
        grepSeconds = std::chrono::duration<double>(Steady::now() - start).count();
        state.SetIterationTime(triggers);
    }
    state.counters["triggers_s"] = triggers;
    state.counters["grep_s"] = grepSeconds;
    state.counters["ratio"] = triggers / grepSeconds;
    state.counters["fired"] = static_cast<double>(fired);
}
BENCHMARK(BM_TriggerWork)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace triggersBench

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
