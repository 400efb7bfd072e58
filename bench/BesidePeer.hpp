#pragma once
// A command timed beside its peer in the same loop: each round runs both, taking turns at
// going first, so that both meet the same load on a machine with other work on it. The
// figures are the medians of the rounds (ours_ms, peer_ms), their ratio and the ratio's
// goal.

#include "BusyStatus.hpp"
#include "ProgramRun.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace benchtools {

inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

inline double millisOf(const std::vector<std::string>& arguments, const std::string& input) {
    const auto start = std::chrono::steady_clock::now();
    runProgram(arguments, input);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs `ours` and `peer` once each per round, both with `input` as standard input.
inline void besidePeer(benchmark::State& state, const std::vector<std::string>& ours,
                       const std::vector<std::string>& peer, const std::string& input, double goal) {
    std::vector<double> oursMs, peerMs;
    bool oursFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        fixture().keepFresh();
        state.ResumeTiming();
        oursFirst = !oursFirst;
        if (oursFirst) oursMs.push_back(millisOf(ours, input));
        peerMs.push_back(millisOf(peer, input));
        if (!oursFirst) oursMs.push_back(millisOf(ours, input));
    }
    const double oursMedian = medianOf(oursMs), peerMedian = medianOf(peerMs);
    state.counters["ours_ms"] = oursMedian;
    state.counters["peer_ms"] = peerMedian;
    state.counters["ratio"] = peerMedian > 0 ? oursMedian / peerMedian : 0;
    state.counters["goal"] = goal;
}

}  // namespace benchtools
