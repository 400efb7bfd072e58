#include "TermCore/Services/RemoteServices.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Services/RunningApps.hpp"
#include "TermCore/Status/RemoteMonitorBuilder.hpp"
#include "TermCore/Status/RemoteStatusBuilder.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"

#include <chrono>
#include <thread>
#include <unistd.h>

namespace RemoteServices {

namespace {

constexpr double statusMaxAge = 10, metricsMaxAge = 60, measureSeconds = 1, privateBudget = 0.3;

}  // namespace

RemoteStatus statusPage() {
    std::optional<VantorSnapshot> snapshot = VantorStore::cachedStatus(statusMaxAge);
    if (!snapshot) snapshot = Sampler::measure(measureSeconds, VantorConfig::load());
    return RemoteBuilders::status(*snapshot, RemoteIdentity::deviceName(), Clock::now());
}

RemoteMetrics metricsPage() {
    const Date now = Clock::now();
    std::optional<Latency> latency;
    if (std::optional<VantorSnapshot> snapshot = VantorStore::cachedStatus(metricsMaxAge); snapshot && snapshot->extras)
        latency = snapshot->extras->latency;
    return RemoteBuilders::metrics(VantorStore::loadHistory().points, latency, VantorStore::loadTrace(now));
}

std::vector<RemoteRunningApp> runningApps() {
    Sampler sampler(VantorConfig::load(), privateBudget);
    (void)sampler.sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    (void)sampler.sample();
    const Term::RunningApps::Registry registry(sampler.lastReadings(), AppRoots::shared().current(), ::getuid());
    // No simulators run on this system, so no row stands for them.
    return Term::RunningApps::list(sampler.lastApps(), registry, JobQueue::current(Clock::now()),
                                   Term::RunningApps::terminalForeground(), std::nullopt);
}

std::optional<Term::TermMessage> answer(const Term::TermMessage& request) {
    if (request.op == RemoteOp::status) return RemotePayload::message(RemoteOp::status, statusPage());
    if (request.op == RemoteOp::metrics) return RemotePayload::message(RemoteOp::metrics, metricsPage());
    if (request.op == RemoteOp::running) return RemotePayload::message(RemoteOp::running, runningApps());
    return std::nullopt;
}

}  // namespace RemoteServices
