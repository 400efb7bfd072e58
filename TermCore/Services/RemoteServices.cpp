/*
 * Answers a paired device's request by matching its op against three known ones and sending back a
 * page built for that call under the same op. Status and metrics start from the stored snapshot:
 * status measures the machine when none is recent enough, while metrics just goes without a
 * latency. The running apps come from new samples, joined with the job queue, the terminals'
 * foreground commands and the simulator ledger.
 */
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
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <thread>
#include <unistd.h>

namespace RemoteServices {

namespace {

constexpr double statusMaxAge = 10, metricsMaxAge = 60, measureSeconds = 1, privateBudget = 0.3, ledgerMaxAge = 60;

}  // namespace

RemoteStatus statusPage() {
    std::optional<VantorSnapshot> snapshot = VantorStore::cachedStatus(statusMaxAge);
    if (!snapshot) snapshot = Sampler::measure(measureSeconds, VantorConfig::load(), answerHeldFiles());
    return RemoteBuilders::status(*snapshot, RemoteIdentity::deviceName(), Clock::now());
}

RemoteMetrics metricsPage() {
    const Date now = Clock::now();
    std::optional<Latency> latency;
    // A snapshot without extras leaves the latency empty; the history and the trace are still
    // sent.
    if (std::optional<VantorSnapshot> snapshot = VantorStore::cachedStatus(metricsMaxAge); snapshot && snapshot->extras)
        latency = snapshot->extras->latency;
    return RemoteBuilders::metrics(VantorStore::loadHistory().points, latency, VantorStore::loadTrace(now));
}

// The division rounds down: with a share of 100, one answer may hold 12 files and eight answers
// 96.
std::size_t answerHeldFiles() { return ProcFs::HeldFiles::shareOfDescriptors() / 8; }

std::vector<RemoteRunningApp> runningApps() {
    // One sampler takes both samples and is then asked for its readings and its app groups, so the
    // registry and the rows describe the same sample.
    Sampler sampler(VantorConfig::load(), privateBudget, answerHeldFiles());
    (void)sampler.sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    (void)sampler.sample();
    const Term::RunningApps::Registry registry(sampler.lastReadings(), AppRoots::shared().current(), ::getuid());
    const Date now = Clock::now();
    return Term::RunningApps::list(sampler.lastApps(), registry, JobQueue::current(now),
                                   Term::RunningApps::terminalForeground(), simulators(now));
}

std::optional<std::vector<RemoteSimulator>> simulators(Date now) {
    const std::optional<SimLedger> ledger = SimLedger::load();
    if (!ledger || Clock::secondsBetween(ledger->updated, now) >= ledgerMaxAge) return std::nullopt;
    // An empty list and nullopt lead to the same rows: neither adds a row with devices.
    if (ledger->devices.empty()) return std::nullopt;
    std::vector<RemoteSimulator> out;
    for (const auto& [udid, device] : ledger->devices)
        out.push_back(RemoteSimulator{device.udid, device.name, device.ai, device.inJob,
                                      static_cast<std::int64_t>(device.bytes >> 20)});
    // The udid settles equal names, because std::sort alone promises no order between them.
    std::sort(out.begin(), out.end(), [](const RemoteSimulator& a, const RemoteSimulator& b) {
        return std::tie(a.name, a.udid) < std::tie(b.name, b.udid);
    });
    return out;
}

std::optional<Term::TermMessage> answer(const Term::TermMessage& request) {
    if (request.op == RemoteOp::status) return RemotePayload::message(RemoteOp::status, statusPage());
    if (request.op == RemoteOp::metrics) return RemotePayload::message(RemoteOp::metrics, metricsPage());
    if (request.op == RemoteOp::running) return RemotePayload::message(RemoteOp::running, runningApps());
    return std::nullopt;
}

}  // namespace RemoteServices
