// What taking turns and supervising jobs cost: 20 agents waiting for a turn at once, and
// the supervising tool's own CPU time over a silent one-minute job.

#include "Elapsed.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "tavvan/QueueWaiter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <mutex>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

using benchtools::microsSince;

void percentiles(benchmark::State& state, const char* name, std::vector<double> micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters[std::string(name) + "_p50_us"] = micros[micros.size() / 2];
    state.counters[std::string(name) + "_p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// A fresh status.json that lets one job run.
VantorSnapshot freshStatus(Date now) {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = now;
    snapshot.metrics.cpu.logicalCores = 8;
    snapshot.assessment.recommendedParallelJobs = 1;
    snapshot.assessment.admissionSlots = 1;
    VantorStore::saveStatus(snapshot);
    return snapshot;
}

// One running job and 20 waiting tickets of this process, and a fresh status.json.
VantorSnapshot twentyWaiters(Date now) {
    VantorSnapshot snapshot = freshStatus(now);
    JobQueue::change([&](std::vector<QueueTicket>& tickets) {
        tickets.clear();
        for (int i = 0; i <= 20; ++i) {
            QueueTicket t;
            t.id = "WAITER-" + std::to_string(i);
            t.holder = static_cast<std::int32_t>(::getpid());
            t.label = "build";
            t.folder = "/work/project";
            t.created = now - std::chrono::seconds(100 - i);
            t.seen = now;
            t.runsCommand = true;
            if (i == 0) {
                t.state = QueueTicket::State::running;
                t.started = now;
            }
            tickets.push_back(t);
        }
    });
    return snapshot;
}

// Each of 20 waiters steps its ticket with the sources a waiting tool uses (simulator
// health, the ledger, runner offers and settings read under the lock). `spacing_ms` is
// the pause of each waiter between its steps, the waiters starting evenly spread over
// it; 0 puts all 20 on the lock at once. Lock hold time is a lone step's time.
void BM_TwentyWaiters(benchmark::State& state) {
    const int spacing = static_cast<int>(state.range(0));
    const Date now = Clock::now();
    const VantorSnapshot snapshot = twentyWaiters(now);
    std::vector<double> hold;
    for (int i = 0; i < 50; ++i) {
        auto start = Steady::now();
        JobQueue::step("WAITER-20", snapshot.assessment, std::nullopt, now, QueueWaiter::stepSources(snapshot));
        hold.push_back(microsSince(start));
    }
    std::vector<double> latency;
    std::mutex lock;
    for (auto _ : state) {
        std::vector<std::thread> waiters;
        for (int w = 1; w <= 20; ++w) {
            waiters.emplace_back([&, w] {
                std::vector<double> mine;
                if (spacing > 0) std::this_thread::sleep_for(std::chrono::microseconds(spacing * 1000 * w / 20));
                for (int i = 0; i < 10; ++i) {
                    auto start = Steady::now();
                    JobQueue::step("WAITER-" + std::to_string(w), snapshot.assessment, std::nullopt, now,
                                   QueueWaiter::stepSources(snapshot));
                    mine.push_back(microsSince(start));
                    if (spacing > 0) std::this_thread::sleep_for(std::chrono::milliseconds(spacing));
                }
                std::lock_guard<std::mutex> guard(lock);
                latency.insert(latency.end(), mine.begin(), mine.end());
            });
        }
        for (std::thread& waiter : waiters) waiter.join();
    }
    percentiles(state, "hold", hold);
    percentiles(state, "step", latency);
}
BENCHMARK(BM_TwentyWaiters)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU seconds process `pid` has used, read after sleeping `wait` seconds.
double toolSeconds(pid_t pid, int wait) {
    std::this_thread::sleep_for(std::chrono::seconds(wait));
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // utime and stime are fields 14 and 15; the text after ")" starts at field 3.
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// `tavvan run -- sleep 60`: the CPU time of the tool and its silent job together (the
// sleep itself uses next to none), scaled to ten minutes. With argument 1 this process
// writes status.json every 3 seconds, as the application does while it runs; with 0 no
// fresh snapshot exists and the tool measures one whenever it needs it.
void BM_RunSupervisorSilentMinute(benchmark::State& state) {
    const bool appRunning = state.range(0) == 1;
    // Whatever other benchmarks left in the queue would hold the job back.
    JobQueue::change([](std::vector<QueueTicket>& tickets) { tickets.clear(); });
    std::error_code ignored;
    std::filesystem::remove(VantorStore::statusFile(), ignored);
    for (auto _ : state) {
        std::atomic<bool> done = false;
        std::thread application([&] {
            while (appRunning && !done) {
                freshStatus(Clock::now());
                for (int i = 0; i < 30 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        rusage before{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        std::vector<std::string> words{TAVVAN_BINARY, "run", "--label", "bench", "--", "sleep", "60"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            done = true;
            application.join();
            state.SkipWithError("cannot start tavvan");
            return;
        }
        // The tool's own CPU time between 10 and 55 seconds: the supervision alone,
        // without taking the turn, starting, finishing and ending.
        const double early = toolSeconds(pid, 10);
        const double late = toolSeconds(pid, 45);
        int status = 0;
        ::waitpid(pid, &status, 0);
        rusage after{};
        ::getrusage(RUSAGE_CHILDREN, &after);
        done = true;
        application.join();
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                           seconds(before.ru_stime);
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_s_per_10min"] = cpu * 10;
        state.counters["steady_cpu_s_per_10min"] = (late - early) / 45 * 600;
    }
}
BENCHMARK(BM_RunSupervisorSilentMinute)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
