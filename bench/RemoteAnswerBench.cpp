// The session host's answer to a paired device's status request (the page built from a
// fresh status.json and written as the wire message) beside reading the same status.json
// with VantorStore::cachedStatus alone. The answer should take at most twice as long. The
// store is the busy machine of FullStatus.hpp (42 apps, 300 processes, a full monitor, 20
// tickets, the guard's files), plus two quota providers and a pending quit suggestion, as
// the page reads them too.

#include "FullStatus.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <benchmark/benchmark.h>

namespace {

// Two read providers in the quota cache and one pending suggestion, once per run.
void quotaAndProposal() {
    static const bool written = [] {
        using Window = AIQuota::Window;
        const Date now = Clock::now();
        const AIQuota quota{{AIQuota::Provider("claude", {Window(Window::Kind::fiveHour, std::nullopt, 40)}, now),
                             AIQuota::Provider("codex", {Window(Window::Kind::week, std::nullopt, 12)}, now)}};
        VantorStore::addSuggestion(QuitSuggestion::make("ai", "bench", {{"Xcode", "/opt/Xcode.app", std::nullopt, 1, 50, 1U << 30}}));
        return Files::writeAtomically(AIQuotaReader::url(), Json::toJson(quota, Json::Form::store).value_or("{}"));
    }();
    (void)written;
}

void BM_RemoteStatusAnswer(benchmark::State& state) {
    benchtools::FullStatus& fixture = benchtools::fullStatus();
    const benchtools::FullStatus::Entered entered(fixture);
    quotaAndProposal();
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
    benchtools::FullStatus& fixture = benchtools::fullStatus();
    const benchtools::FullStatus::Entered entered(fixture);
    quotaAndProposal();
    for (auto _ : state) {
        fixture.keepFresh();
        std::optional<VantorSnapshot> snapshot = VantorStore::cachedStatus(10);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_CachedStatusOfTheSameFile)->Unit(benchmark::kMicrosecond);

}  // namespace
