// The monitor page at work: a monitor with this machine's own sampler on its real 3-second
// loop, its metric history and load trace started with 2400 points each, and the page at
// 1240 by 980 with the processor card open.
// - "publish_gui_ms": CPU of the GUI thread per publish while the page is shown (the apply
//   step and the page's redraw); "pass_ms": CPU of the sampler thread per pass over the
//   same ticks; "gui_vs_pass" their ratio.
// - "tick_shown_ms" and "tick_closed_ms": CPU of this process per tick with the page shown
//   and with no page, taking turns every 5 ticks over 20; "shown_vs_closed" their ratio.

#include "../Monitors.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace monitorPageBench {
namespace {

namespace fs = std::filesystem;

constexpr int points = 2400;
constexpr int windows = 4;
constexpr int windowTicks = 5;

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tavrin-monitor-page-bench-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
        ::setenv("TAVVAN_STORE_DIR", (path_ / "store").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
        fs::create_directories(path_ / "store");
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

// 2400 points of history within its window and 2400 trace samples within two hours, all
// in the past, so the monitor starts with them.
void seedHistories() {
    const Date now = Clock::now();
    std::vector<MetricHistory::Point> history;
    LoadTrace trace;
    for (int i = points; i > 0; --i) {
        MetricHistory::Point p;
        p.date = now - std::chrono::milliseconds(i * 240);
        p.cpu = 0.3 + 0.2 * ((i % 37) / 37.0);
        p.memory = 0.6;
        p.cpuCelsius = 55 + i % 20;
        p.netIn = 1e5 * (i % 13);
        p.netOut = 2e4 * (i % 7);
        history.push_back(p);
        LoadTrace::Sample s;
        s.date = now - std::chrono::milliseconds(i * 2990);
        s.cpu = static_cast<float>(p.cpu);
        s.memory = 0.6f;
        s.celsius = static_cast<float>(*p.cpuCelsius);
        s.disk = 0.7f;
        trace.samples.push_back(s);
    }
    VantorStore::saveHistory(MetricHistory(history));
    VantorStore::saveTrace(trace);
}

// CPU seconds of this process's thread called `comm`; 0 without one.
double threadCpu(const std::string& comm) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == comm) return benchtools::threadCpuSeconds(::getpid(), std::stoi(task.path().filename().string()));
    }
    return 0;
}

// Runs the loop until the monitor has published `ticks` more traces on its own timer.
void waitTicks(Monitor& monitor, int ticks) {
    int published = 0;
    const auto connection = QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) {
        if (which == Monitor::Published::trace) ++published;
    });
    while (published < ticks) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // the redraw the last publish queued
    QObject::disconnect(connection);
}

void BM_MonitorPage(benchmark::State& state) {
    Folder folder;
    seedHistories();
    Monitor monitor(Monitor::Options{});
    waitTicks(monitor, 1);
    MonitorPage::Options options;
    options.meterStyle = [] { return std::optional(MeterStyle::dials); };
    std::unique_ptr<MonitorPage> page;
    double gui = 0, pass = 0, cpu[2] = {0, 0};  // closed, shown
    int shownTicks = 0, ticks[2] = {0, 0};
    for (auto _ : state) {
        for (int w = 0; w < windows; ++w) {
            const bool shown = w % 2 == 0;
            // Closed, the page is gone, as with its window closed.
            page.reset();
            if (shown) {
                page = std::make_unique<MonitorPage>(monitor, options);
                page->setAttribute(Qt::WA_DontShowOnScreen);
                page->resize(1240, 980);
                page->show();
            }
            waitTicks(monitor, 1);
            const double before = benchtools::ownProcessCpuSeconds(), guiBefore = benchtools::callingThreadCpuSeconds(), passBefore = threadCpu("vantor.sampler");
            waitTicks(monitor, windowTicks);
            cpu[shown ? 1 : 0] += benchtools::ownProcessCpuSeconds() - before;
            ticks[shown ? 1 : 0] += windowTicks;
            if (shown) {
                gui += benchtools::callingThreadCpuSeconds() - guiBefore;
                pass += threadCpu("vantor.sampler") - passBefore;
                shownTicks += windowTicks;
            }
        }
    }
    page.reset();
    monitor.willTerminate();
    const auto perTick = [](double seconds, int n) { return n ? seconds * 1000 / n : 0; };
    const double guiMs = perTick(gui, shownTicks), passMs = perTick(pass, shownTicks);
    const double closed = perTick(cpu[0], ticks[0]), opened = perTick(cpu[1], ticks[1]);
    state.counters["publish_gui_ms"] = guiMs;
    state.counters["pass_ms"] = passMs;
    state.counters["gui_vs_pass"] = passMs > 0 ? guiMs / passMs : 0;
    state.counters["tick_shown_ms"] = opened;
    state.counters["tick_closed_ms"] = closed;
    state.counters["shown_vs_closed"] = closed > 0 ? opened / closed : 0;
}
BENCHMARK(BM_MonitorPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace monitorPageBench
