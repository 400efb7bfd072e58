// A paired phone's service while strangers flood the gateway with whole first messages: the
// gateway runs on its own in the gateway driver, with a descriptor limit of 1,024 or 20,000
// (the second where the hard limit allows). For 10 s, `rate` connections a second from 200
// loopback addresses each send a stranger's whole first message, a fresh ephemeral key each,
// and then say nothing more; meanwhile the phone tries 20 times, one try every half second
// (or as soon as the one before is over), to link and have its session list answered. One
// more try follows the flood's end at once. Counters: the tries answered within 2 s and the
// longest try (s; a try not answered at all counts 10 s); the try after the flood (s); the
// flood's connections opened. With `size` the first messages are that many bytes long, and a
// pool of 2,000 of them is sent in turn (their ephemerals then come back after 2,000
// connections: strangers' first messages are not remembered, so each costs as a fresh one).
// Goal: each of the 20 tries answered within 2 s.

#include "Gateway/LimitedDriver.hpp"
#include "TermCore/Gateway/SilentFlood.hpp"
#include "TermCore/Gateway/StrangerHellos.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using benchtools::PairedPhone;

constexpr int tries = 20;
constexpr auto floodLength = 10s;
constexpr auto tryLimit = 10s;

void BM_GatewayUnderFirstMessageFlood(benchmark::State& state) {
    const auto limit = static_cast<rlim_t>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    const auto size = static_cast<std::size_t>(state.range(2));
    const benchtools::AllDescriptors descriptors;
    if (descriptors.refuses(state, limit)) return;
    PairedPhone paired("first-message-flood-bench");
    const std::size_t count = size ? 2'000 : static_cast<std::size_t>(rate * 11);
    const std::vector<std::string> hellos =
        strangerHellos::make(RemoteIdentity::identityKey().publicKey(), count, size);
    double within = 0, longest = 0, after = 0, opened = 0;
    for (auto _ : state) {
        benchtools::LimitedDriver driver(paired, limit);
        const std::optional<std::uint16_t> listening = driver.port(state);
        if (!listening) break;
        const std::uint16_t port = *listening;
        if (!paired.served(port, 30s)) state.SkipWithError("the phone was not answered before the flood");
        silentFlood::SilentFlood flood(port, rate, floodLength,
                                       [&hellos](std::size_t index) { return hellos[index % hellos.size()]; });
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < tries; ++i) {
            std::this_thread::sleep_until(start + i * 500ms);
            const double took = paired.served(port, tryLimit).value_or(10.0);
            longest = std::max(longest, took);
            if (took <= 2.0) ++within;
        }
        flood.waitEnd();
        after = paired.served(port, tryLimit).value_or(10.0);
        flood.waitAllClosed(60s);
        opened = static_cast<double>(flood.figures().opened);
    }
    state.counters["tries_within_2s"] = within;
    state.counters["longest_try_s"] = longest;
    state.counters["after_flood_s"] = after;
    state.counters["flood_opened"] = opened;
}
BENCHMARK(BM_GatewayUnderFirstMessageFlood)
    ->ArgNames({"limit", "rate", "size"})
    ->Args({1'024, 5'000, 0})
    ->Args({20'000, 5'000, 0})
    ->Args({20'000, 2'700, 65'536})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
