// The menu-bar popover at work, over samples of 3000 processes in 60 apps with a queue of
// 4 jobs, the overload guard slowing and a health score below 100:
// - "open_ms" and "gallery_ms": from showing the popover at its load page, and from
//   showing the design gallery's sample popover, to the first frame painted (median of
//   19 openings each after a first one); "open_vs_gallery" is their ratio. The openings
//   come in fours right after a pass was published, so that no pass of the monitor's
//   3-second loop runs inside one. On a loaded machine the wall time mostly measures
//   waiting for a CPU: "open_cpu_ms" and "gallery_cpu_ms" are the GUI thread's CPU time
//   over the same stretches.
// - "tick_open_ms" and "tick_closed_ms": CPU time of this process per tick of the
//   monitor's own 3-second loop with the popover open and closed, taking turns every 5
//   ticks over 20; "open_vs_closed" is their ratio.

#include "../Monitors.hpp"
#include "../Sleepers.hpp"

#include "Platform/Clock.hpp"
#include "TavrinDesign/ComponentGallery.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <ctime>
#include <vector>

namespace popoverBench {
namespace {

namespace fs = std::filesystem;

constexpr int processes = 3000;
constexpr int apps = 60;
constexpr int openings = 20;
constexpr int openingsPerPass = 4;
constexpr int windows = 4;
constexpr int windowTicks = 5;
constexpr std::uint64_t megabyte = 1 << 20;

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tavrin-popover-bench-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
        ::setenv("TAVVAN_STORE_DIR", (path_ / "store").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
        // A home of its own: the assistant status read at each opening asks a login shell
        // for its tools, and the shell must not be the one of whoever runs the benchmark.
        ::setenv("HOME", path_.c_str(), 1);
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

// A busy machine: 3000 processes, every 50th the main process of one of 60 apps.
VantorSnapshot busySample() {
    VantorSnapshot s;
    s.metrics.cpu.usage = 0.7;
    s.metrics.cpu.logicalCores = 16;
    s.metrics.cpu.freeCores = 4.8;
    s.metrics.memory.totalBytes = 64 * 1024 * megabyte;
    s.metrics.memory.usedBytes = 50 * 1024 * megabyte;
    s.metrics.volumes = {{"/", "Система", std::int64_t{1000} << 30, std::int64_t{10} << 30},
                         {"/media/a", "A", std::int64_t{2000} << 30, std::int64_t{900} << 30}};
    SensorReport sensors;
    sensors.cpuCelsius = 77;
    s.sensors = sensors;
    s.assessment.level = LoadLevel::overloaded;
    s.assessment.reasons = {"CPU is at 70%"};
    s.assessment.reasonsRu = {"процессор загружен на 70%"};
    s.assessment.recommendedParallelJobs = 1;
    Health health;
    health.score = 80;
    health.deductions = {{20, "Memory pressure", "нехватка памяти", std::nullopt}};
    s.health = health;
    for (int i = 0; i < processes; ++i) {
        ProcessSample p;
        p.pid = 10000 + i;
        p.ppid = 1;
        p.name = "worker" + std::to_string(i);
        p.path = "/usr/bin/" + p.name;
        p.cpuPercent = (i % 97) / 10.0;
        p.memoryBytes = static_cast<std::uint64_t>(1 + i % 300) * megabyte;
        p.category = i % 10 == 0 ? ProcessCategory::aiTask : ProcessCategory::userApp;
        s.processes.push_back(p);
        if (i % (processes / apps) == 0) {
            AppGroup app;
            app.name = "App " + std::to_string(i / (processes / apps));
            app.bundlePath = "/opt/app" + std::to_string(i);
            app.mainPid = p.pid;
            app.processCount = 50;
            app.cpuPercent = p.cpuPercent * 5;
            app.memoryBytes = p.memoryBytes * 20;
            s.apps.push_back(app);
        }
    }
    return s;
}

// Sees the first paint of a window after it is shown.
class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

struct Opening {
    double wallMs = 0;
    double cpuMs = 0;  // of the GUI thread, which does all of it
};

// From `show` until the window has painted once.
template <class Show> Opening toFirstPaint(QWidget& window, Show show) {
    FirstPaint watch;
    window.installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    const double cpu = benchtools::callingThreadCpuSeconds();
    show();
    while (!watch.painted && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents();  // the rest of that frame
    const Opening opening{static_cast<double>(clock.nsecsElapsed()) / 1e6, (benchtools::callingThreadCpuSeconds() - cpu) * 1000};
    window.removeEventFilter(&watch);
    return opening;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void waitForPass(Monitor& monitor) {
    while (!monitor.snapshot() || monitor.sampling())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Returns once the monitor's own loop has published its next pass.
void waitForNextPass(Monitor& monitor) {
    bool published = false;
    const auto connection = QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) {
        if (which == Monitor::Published::trace) published = true;
    });
    while (!published || monitor.sampling())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
    QCoreApplication::processEvents();
}

void fillQueue(const Sleepers& holders) {
    std::vector<QueueTicket> queue;
    for (std::size_t i = 0; i < 4; ++i) {
        QueueTicket t;
        t.id = "T" + std::to_string(i);
        t.holder = holders.pids()[i % holders.pids().size()];
        t.label = "build";
        t.folder = "/work/project";
        t.created = Clock::now();
        t.seen = Clock::now();
        if (i == 0) {
            t.state = QueueTicket::State::running;
            t.started = Clock::now();
        }
        queue.push_back(t);
    }
    JobQueue::change([&](std::vector<QueueTicket>& stored) { stored = queue; });
}

Monitor::Options busyMonitor() {
    const VantorSnapshot sample = busySample();
    Monitor::Options o;
    o.sample = [sample] {
        VantorSnapshot s = sample;
        s.metrics.timestamp = Clock::now();
        return s;
    };
    o.processes = [sample] { return sample.processes; };
    return o;
}

void BM_PopoverOpen(benchmark::State& state) {
    Folder folder;
    Sleepers holders(4);
    fillQueue(holders);
    Monitor monitor(busyMonitor());
    waitForPass(monitor);
    OverloadGuard slowing;
    slowing.slowing = true;
    slowing.slowingSince = Clock::now();
    monitor.applyOverloadGuard({}, slowing, "vantor");
    MenuBarPopover popover(monitor);
    TavrinDesign::TavrinGallery::KelvanePopover gallery;
    gallery.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    std::vector<double> opened, galleries, openedCpu, galleriesCpu;
    for (auto _ : state) {
        for (int i = 0; i < openings; ++i) {
            if (i % openingsPerPass == 0) waitForNextPass(monitor);
            // A toggle right after closing is taken for the click that closed it.
            QThread::msleep(310);
            const Opening open = toFirstPaint(popover, [&] { popover.toggle(QPoint(400, 24)); });
            popover.close();
            const Opening shown = toFirstPaint(gallery, [&] { gallery.show(); });
            gallery.close();
            QCoreApplication::processEvents();
            // The first opening of each pays for fonts and caches made once per process.
            if (i == 0) continue;
            opened.push_back(open.wallMs);
            openedCpu.push_back(open.cpuMs);
            galleries.push_back(shown.wallMs);
            galleriesCpu.push_back(shown.cpuMs);
        }
    }
    monitor.willTerminate();
    const double open = median(opened), shown = median(galleries);
    state.counters["open_ms"] = open;
    state.counters["gallery_ms"] = shown;
    state.counters["open_vs_gallery"] = shown > 0 ? open / shown : 0;
    state.counters["open_cpu_ms"] = median(openedCpu);
    state.counters["gallery_cpu_ms"] = median(galleriesCpu);
}
BENCHMARK(BM_PopoverOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PopoverTicks(benchmark::State& state) {
    Folder folder;
    Sleepers holders(4);
    fillQueue(holders);
    Monitor monitor(busyMonitor());
    waitForPass(monitor);
    MenuBarPopover popover(monitor);
    double cpu[2] = {0, 0};  // closed, open
    int ticks[2] = {0, 0};
    for (auto _ : state) {
        for (int w = 0; w < windows; ++w) {
            const bool open = w % 2 == 1;
            if (open) popover.toggle(QPoint(400, 24));
            else popover.close();
            // Each window is measured from one published pass to the pass 5 ticks later,
            // on the monitor's own timer.
            int published = 0;
            const auto connection = QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) {
                if (which == Monitor::Published::trace) ++published;
            });
            while (published < 1) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            const double before = benchtools::ownProcessCpuSeconds();
            while (published < 1 + windowTicks)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            cpu[open ? 1 : 0] += benchtools::ownProcessCpuSeconds() - before;
            ticks[open ? 1 : 0] += windowTicks;
            QObject::disconnect(connection);
        }
    }
    popover.close();
    monitor.willTerminate();
    const double closed = ticks[0] ? cpu[0] * 1000 / ticks[0] : 0, opened = ticks[1] ? cpu[1] * 1000 / ticks[1] : 0;
    state.counters["tick_closed_ms"] = closed;
    state.counters["tick_open_ms"] = opened;
    state.counters["open_vs_closed"] = closed > 0 ? opened / closed : 0;
}
BENCHMARK(BM_PopoverTicks)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace popoverBench
