// The gateway's memory and a paired phone's service under held silent floods: the gateway
// runs on its own in the gateway driver, with a descriptor limit of 1,024 or 20,000 (the
// second where the hard limit allows); three rounds of connections that say nothing, 2,700 a
// second for 10 s from 200 loopback addresses, each held until the gateway closes it, 10 s
// apart. After each round a phone paired with it links and asks for the session list.
// Counters: the driver's resident memory at the start, at its peak and 10 s after the last
// round (MiB); the longest a phone waited from a flood's end to its answer (s) and the rounds
// in which it was answered; the longest a flood connection was held open (s) and the most
// open at once. Goals: the peak under 1 GB, the memory back within 100 MB of the start, the
// phone answered in every round within 2 s.

#include "Gateway/LimitedDriver.hpp"
#include "Gateway/ProcessStatus.hpp"
#include "TermCore/Gateway/SilentFlood.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using benchtools::PairedPhone;

void BM_GatewayUnderHeldSilentFloods(benchmark::State& state) {
    const auto limit = static_cast<rlim_t>(state.range(0));
    const benchtools::AllDescriptors descriptors;
    if (descriptors.refuses(state, limit)) return;
    PairedPhone paired("silent-flood-bench");
    double start = 0, peak = 0, kept = 0, longestWait = 0, longestHeld = 0, mostOpen = 0, answered = 0;
    constexpr int rounds = 3;
    for (auto _ : state) {
        benchtools::LimitedDriver driver(paired, limit);
        const std::optional<std::uint16_t> listening = driver.port(state);
        if (!listening) break;
        const std::uint16_t port = *listening;
        if (!paired.served(port, 30s)) state.SkipWithError("the phone was not answered before the floods");
        start = benchtools::statusBytes(driver.pid(), "VmRSS");
        for (int round = 0; round < rounds; ++round) {
            silentFlood::SilentFlood flood(port, 2'700, 10s);
            flood.waitEnd();
            const std::optional<double> waited = paired.served(port, 30s);
            if (waited) {
                ++answered;
                longestWait = std::max(longestWait, *waited);
            } else {
                longestWait = std::max(longestWait, 30.0);
            }
            flood.waitAllClosed(60s);
            const silentFlood::SilentFlood::Figures figures = flood.figures();
            longestHeld = std::max(longestHeld, std::chrono::duration<double>(figures.longestHeld).count());
            mostOpen = std::max(mostOpen, static_cast<double>(figures.mostOpen));
            if (round + 1 < rounds) std::this_thread::sleep_for(10s);
        }
        peak = benchtools::statusBytes(driver.pid(), "VmHWM");
        std::this_thread::sleep_for(10s);
        kept = benchtools::statusBytes(driver.pid(), "VmRSS");
    }
    state.counters["start_MiB"] = start / (1 << 20);
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["kept_MiB"] = kept / (1 << 20);
    state.counters["phone_wait_s"] = longestWait;
    state.counters["phone_rounds"] = answered;
    state.counters["longest_held_s"] = longestHeld;
    state.counters["most_open"] = mostOpen;
}
BENCHMARK(BM_GatewayUnderHeldSilentFloods)->Arg(1'024)->Arg(20'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
