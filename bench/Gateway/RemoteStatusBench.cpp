// A paired device's status as the session host makes it: read the stored status.json, build
// the status (queue, internet guard, settings read afresh) and encode it as the wire frame
// that goes on the link; beside reading the same status.json with VantorStore::cachedStatus
// alone, in the same run, rounds of the two taking turns. The store is a busy machine's: 42
// apps, 300 processes, a full monitor, 20 tickets and the guard's files. The status should
// take at most 1.5 times as long. Counters: microseconds of each and their ratio.

#include "Elapsed.hpp"
#include "FullStatus.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Services/RemoteServices.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_RemoteStatusBesideCachedStatus(benchmark::State& state) {
    benchtools::FullStatus& fixture = benchtools::fullStatus();
    const benchtools::FullStatus::Entered entered(fixture);
    double statusMicros = 0, cachedMicros = 0;
    std::size_t frameBytes = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        fixture.keepFresh();
        auto start = std::chrono::steady_clock::now();
        const RemoteStatus status = RemoteServices::statusPage();
        const std::string frame = Term::TermFrame::control(RemotePayload::message(RemoteOp::status, status)).encoded();
        statusMicros += benchtools::microsSince(start);
        frameBytes = frame.size();
        // The fixture's files, not a measurement of this machine, made it.
        if (status.queueWaiting != 16 || !status.netGuard || status.cores != 16)
            state.SkipWithError("the status was not built from the fixture's files");

        start = std::chrono::steady_clock::now();
        std::optional<VantorSnapshot> cached = VantorStore::cachedStatus(10);
        cachedMicros += benchtools::microsSince(start);
        if (!cached) state.SkipWithError("status.json was not read");
        benchmark::DoNotOptimize(cached);
        ++rounds;
    }
    if (rounds == 0) return;
    state.counters["status_us"] = statusMicros / static_cast<double>(rounds);
    state.counters["cached_us"] = cachedMicros / static_cast<double>(rounds);
    state.counters["times_cached"] = cachedMicros > 0 ? statusMicros / cachedMicros : 0;
    state.counters["frame_bytes"] = static_cast<double>(frameBytes);
}
BENCHMARK(BM_RemoteStatusBesideCachedStatus)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
