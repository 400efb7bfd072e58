// The queue's locked changes: one step of a waiting holder with 10, 100 and 500 tickets
// in the queue (alone, its latency is the time the lock is held), steps of 10 and 100
// holders at once, and finishing a job with a full week of history. Latency counters
// are in microseconds: p50, p99 and the mean (ours_us) of the individual calls. Where a
// row has a goal, it is printed beside the figure with their ratio: goal_us for a step of
// 100 tickets and for finishing (beside ours_us), goal_p99_us for 100 holders at once
// (beside p99_us).

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "Elapsed.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::int32_t me = static_cast<std::int32_t>(::getpid());

QueueTicket waitingTicket(int i, Date now) {
    QueueTicket t;
    t.id = "TICKET-" + std::to_string(i);
    t.holder = me;
    t.label = "build";
    t.folder = "/work/project-" + std::to_string(i % 7);
    t.created = now - std::chrono::seconds(1000 - i);
    t.seen = now;
    t.runsCommand = true;
    return t;
}

// A queue of `count` tickets: one running, the rest waiting.
void fillQueue(int count, Date now) {
    JobQueue::change([&](std::vector<QueueTicket>& tickets) {
        tickets.clear();
        for (int i = 0; i < count; ++i) tickets.push_back(waitingTicket(i, now));
        tickets[0].state = QueueTicket::State::running;
        tickets[0].started = now;
    });
}

Assessment oneSlot() {
    Assessment a;
    a.recommendedParallelJobs = 1;
    a.admissionSlots = 1;
    return a;
}

void report(benchmark::State& state, std::vector<double> micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    double sum = 0;
    for (double m : micros) sum += m;
    state.counters["ours_us"] = sum / static_cast<double>(micros.size());
}

// The goal beside the figure it is for (`figure`, a counter already set) and their ratio.
void goal(benchmark::State& state, const char* name, const char* figure, double micros) {
    state.counters[name] = micros;
    state.counters["ratio"] = state.counters[figure].value / micros;
}

using benchtools::microsSince;

void BM_QueueStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Date now = Clock::now();
    fillQueue(count, now);
    const std::string last = "TICKET-" + std::to_string(count - 1);
    const Assessment assessment = oneSlot();
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(JobQueue::step(last, assessment, std::nullopt, now, {}));
        micros.push_back(microsSince(start));
    }
    report(state, std::move(micros));
    if (count == 100) goal(state, "goal_us", "ours_us", 1000);
}
BENCHMARK(BM_QueueStep)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// `holders` threads (each with a lock descriptor of its own, as separate processes
// have) step their own tickets of a 100-ticket queue at once, 20 steps each.
void BM_QueueStepConcurrent(benchmark::State& state) {
    const int holders = static_cast<int>(state.range(0));
    const Date now = Clock::now();
    const Assessment assessment = oneSlot();
    std::vector<double> micros;
    std::mutex lock;
    for (auto _ : state) {
        state.PauseTiming();
        fillQueue(100, now);
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int h = 0; h < holders; ++h) {
            threads.emplace_back([&, h] {
                std::vector<double> mine;
                const std::string id = "TICKET-" + std::to_string(1 + h % 99);
                for (int i = 0; i < 20; ++i) {
                    auto start = std::chrono::steady_clock::now();
                    JobQueue::step(id, assessment, std::nullopt, now, {});
                    mine.push_back(microsSince(start));
                }
                std::lock_guard<std::mutex> guard(lock);
                micros.insert(micros.end(), mine.begin(), mine.end());
            });
        }
        for (std::thread& t : threads) t.join();
    }
    report(state, std::move(micros));
    if (holders == 100) goal(state, "goal_p99_us", "p99_us", 480'000);
}
BENCHMARK(BM_QueueStepConcurrent)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Finishing a job while the week file holds 1000 records and the two-day file 100.
void BM_QueueFinishWithFullHistory(benchmark::State& state) {
    const Date now = Clock::now();
    fillQueue(100, now);
    std::vector<QueueRecord> history;
    for (int i = 0; i < 1000; ++i) {
        // Ids of their own: a ticket already in the history is not recorded again.
        QueueTicket done = waitingTicket(i, now);
        done.id = "DONE-" + std::to_string(i);
        history.emplace_back(done, now - std::chrono::seconds(60 * i), QueueRecord::Result::done);
    }
    JobQueue::appendHistory(history, now);
    int next = 100;
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        const QueueTicket ticket = waitingTicket(next++, now);
        JobQueue::change([&](std::vector<QueueTicket>& tickets) { tickets.push_back(ticket); });
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        JobQueue::finish(ticket.id, 0, false, std::nullopt, now, std::nullopt);
        micros.push_back(microsSince(start));
    }
    report(state, std::move(micros));
    goal(state, "goal_us", "ours_us", 8700);
}
BENCHMARK(BM_QueueFinishWithFullHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
