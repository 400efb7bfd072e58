// The queue views at work, over a queue of 50 tickets (held by sleeping processes) and a
// week's history of 30 finished jobs, in a monitor with the machine's own sampler:
// - "gui_open_ms" and "gui_closed_ms": CPU time of the GUI thread per publish with the
//   main window showing the queue and with it closed, taking turns every 10 publishes
//   over 80; one running job's silence changes at every publish, as a silent job's does;
//   "open_vs_closed" is their ratio.
// - "gap_pressed_ms" and "gap_idle_ms": while another process holds queue.lock for 2 s,
//   the longest gap between the ticks of a 10 ms timer when ⚡ was pressed at the start
//   and when nothing was pressed; "pressed_vs_idle" is their ratio.

#include "../Sleepers.hpp"
#include "tests/QueueLockHolder.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/JobRowView.hpp"
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace queueViewBench {
namespace {

namespace fs = std::filesystem;

constexpr int tickets = 50;
constexpr int finished = 30;
constexpr int windows = 8;
constexpr int windowPublishes = 10;

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tavrin-queue-bench-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
        ::setenv("TAVVAN_STORE_DIR", (path_ / "store").c_str(), 1);
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

Date ago(double seconds) {
    return Clock::now() - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// 50 tickets, the first 5 running, each held by one of the sleepers; 30 finished jobs.
void fillQueue(const Sleepers& holders) {
    std::vector<QueueTicket> queue;
    for (int i = 0; i < tickets; ++i) {
        QueueTicket t;
        t.id = "T" + std::to_string(i);
        t.holder = holders.pids()[static_cast<std::size_t>(i) % holders.pids().size()];
        t.label = "build " + std::to_string(i);
        t.folder = "/work/project" + std::to_string(i % 7);
        t.created = ago(600 - i);
        t.seen = Clock::now();
        if (i < 5) {
            t.state = QueueTicket::State::running;
            t.started = ago(300);
        } else {
            t.waitReason = "running";
            t.waitCount = 5;
        }
        queue.push_back(t);
    }
    JobQueue::change([&](std::vector<QueueTicket>& stored) { stored = queue; });
    std::vector<QueueRecord> records;
    for (int i = 0; i < finished; ++i) {
        QueueTicket t = queue[static_cast<std::size_t>(i)];
        t.started = ago(900 + i * 60);
        records.emplace_back(t, ago(600 + i * 60), i % 5 == 0 ? QueueRecord::Result::failed : QueueRecord::Result::done);
    }
    JobQueue::appendHistory(records, Clock::now());
}

double threadCpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop until the monitor's pass is published and what it set off is done.
void publishOnce(Monitor& monitor) {
    monitor.tick();
    while (monitor.sampling()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void BM_QueueWindowPublish(benchmark::State& state) {
    Folder folder;
    Sleepers holders(10);
    fillQueue(holders);
    Monitor monitor(Monitor::Options{});
    while (monitor.sampling()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    MainWindow::show(monitor, MainSection::queue);
    MainWindow* window = MainWindow::existing();
    window->resize(480, 700);
    double cpu[2] = {0, 0};  // closed, open
    std::int64_t silence = 0;
    for (auto _ : state) {
        for (int w = 0; w < windows; ++w) {
            const bool open = w % 2 == 1;
            window->setVisible(open);
            publishOnce(monitor);
            for (int p = 0; p < windowPublishes; ++p) {
                JobQueue::report("T0", silence += 3, std::nullopt);
                const double before = threadCpu();
                publishOnce(monitor);
                cpu[open ? 1 : 0] += threadCpu() - before;
            }
        }
    }
    monitor.willTerminate();
    const double perWindowKind = static_cast<double>(state.iterations()) * windows / 2 * windowPublishes;
    const double closed = cpu[0] * 1000 / perWindowKind, opened = cpu[1] * 1000 / perWindowKind;
    state.counters["gui_closed_ms"] = closed;
    state.counters["gui_open_ms"] = opened;
    state.counters["open_vs_closed"] = closed > 0 ? opened / closed : 0;
}
BENCHMARK(BM_QueueWindowPublish)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The longest gap between ticks of a 10 ms timer, each of which asks `canvas` to paint,
// while the lock is held; ⚡ is pressed first when `press`.
double longestGapMs(QueueSection& section, QWidget& canvas, bool press) {
    QueueLockHolder holder(JobQueue::lockURL(JobQueue::directory()), 2);
    if (holder.pid() <= 0) return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed(), longest = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        canvas.update();
    });
    timer.start(10);
    if (press) section.row("T7")->runNowButton()->click();
    while (!holder.ended() || QueueControls::shared().pending() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return static_cast<double>(longest);
}

void BM_QueueRunNowWhileLocked(benchmark::State& state) {
    Folder folder;
    Sleepers holders(10);
    fillQueue(holders);
    const Date now = Clock::now();
    QueueSection section({JobQueue::shown(JobQueue::current(now), now), std::nullopt, false, {}, std::nullopt});
    section.resize(480, 1400);
    section.show();
    QWidget canvas;
    canvas.resize(40, 40);
    canvas.show();
    QCoreApplication::processEvents();
    longestGapMs(section, canvas, false);  // warms the fonts and the first paints up
    double idle = 0, pressed = 0;
    for (auto _ : state) {
        idle = std::max(idle, longestGapMs(section, canvas, false));
        pressed = std::max(pressed, longestGapMs(section, canvas, true));
    }
    state.counters["gap_idle_ms"] = idle;
    state.counters["gap_pressed_ms"] = pressed;
    state.counters["pressed_vs_idle"] = idle > 0 ? pressed / idle : 0;
}
BENCHMARK(BM_QueueRunNowWhileLocked)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace queueViewBench
