// The session host's answer to a paired device's status request (the page built from a
// fresh status.json and written as the wire message) beside reading the same status.json
// with VantorStore::cachedStatus alone. The answer should take at most twice as long.

#include "BusyStatus.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_RemoteStatusAnswer(benchmark::State& state) {
    benchtools::StatusFixture& fixture = benchtools::fixture();
    Term::TermMessage request;
    request.op = std::string(RemoteOp::status);
    const Term::RemoteGateway::Asker phone{"bench", "Phone", false};
    for (auto _ : state) {
        fixture.keepFresh();
        std::optional<Term::TermMessage> reply = RemoteServices::answer(request, phone);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_RemoteStatusAnswer)->Unit(benchmark::kMicrosecond);

void BM_CachedStatusOfTheSameFile(benchmark::State& state) {
    benchtools::StatusFixture& fixture = benchtools::fixture();
    for (auto _ : state) {
        fixture.keepFresh();
        std::optional<VantorSnapshot> snapshot = VantorStore::cachedStatus(10);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_CachedStatusOfTheSameFile)->Unit(benchmark::kMicrosecond);

}  // namespace
