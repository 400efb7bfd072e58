// The simulator side of a job's watcher: collecting the devices the job uses, telling the
// queue it is a simulator job, and, once the job has been silent for a while, checking
// that the simulator service and the job's devices still answer.

#include "tavvan/JobWatch.hpp"

#include "VantorCore/Queue/QueueOperations.hpp"
#include "tavvan/GuardedPass.hpp"
#include "tavvan/LocalTime.hpp"

#include <cmath>

namespace QueueWaiter {

namespace {

// "… gave no answer in 15 s, twice": two lost answers in a row, each after the time-out.
std::string twiceWithoutAnswer(const char* command) {
    return std::string("(simctl ") + command + " gave no answer in " +
           std::to_string(static_cast<long long>(std::trunc(SimHealth::timeout))) + " s, twice)";
}

// Clears the probe-in-flight flag however the probe ends.
class ClearOnExit {
public:
    explicit ClearOnExit(Flag& flag) : flag_(flag) {}
    ~ClearOnExit() { flag_.set(false); }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    Flag& flag_;
};

}  // namespace

std::string serviceDownDetail(const std::optional<Date>& since) {
    const std::string time = since ? tavvan::localTime(*since, "%H:%M") : "now";
    return "the simulator service (CoreSimulator) has not responded since " + time + " " + twiceWithoutAnswer("list");
}

std::string deviceDownDetail(const std::string& name, const std::string& key) {
    return "simulator «" + name + "» (" + key + ") does not respond " + twiceWithoutAnswer("getenv");
}

void JobWatch::noteSimulatorUse(const std::vector<std::int32_t>& tree) {
    const JobProbe::SimulatorUseOfTree use = sources_.simulatorUse(tree);
    if (!use.uses) return;
    for (const auto& [key, name] : use.devices) supervision_.names->insert(key);  // upper case already
    markSimulatorJob();
}

void JobWatch::markSimulatorJob() {
    std::lock_guard<std::mutex> guard(markLock_);
    if (simulatorMarked_) return;
    // Set only once the queue took it, so a failed mark is tried again.
    JobQueue::markSimulator(ticket_);
    simulatorMarked_ = true;
}

void JobWatch::considerProbe(const std::vector<std::int32_t>& tree, double silent) {
    if (silent < SimHealth::silentBeforeCheck || probeInFlight_.value()) return;
    // A record that cannot be read counts as none: the interval alone decides.
    const std::optional<SimHealth> health = SimHealth::load(sources_.probing().directory);
    const double now = sources_.uptime();
    const bool due = (health && health->misses > 0) || now - lastProbe_ >= simulatorProbeEvery;
    if (!due || !probeInFlight_.raise()) return;
    lastProbe_ = now;
    // The look pass goes on; the check may take as long as simctl's time-outs.
    if (!probes_.async([this, tree] { probeSimulators(tree); })) probeInFlight_.set(false);
}

void JobWatch::probeSimulators(const std::vector<std::int32_t>& tree) {
    ClearOnExit clear(probeInFlight_);
    guarded([&] {
        const JobProbe::SimulatorUseOfTree use = sources_.simulatorUse(tree);
        // A job that uses no simulators is never stopped here, however long it is silent.
        if (!use.uses) return;
        if (stop_->reason() || ended_->value()) return;
        guarded([&] { markSimulatorJob(); });
        const SimHealth health = SimHealth::check(use.devices, false, sources_.now, sources_.probing());
        askSimulatorStop(health, use);
    });
}

void JobWatch::askSimulatorStop(const SimHealth& health, const JobProbe::SimulatorUseOfTree& use) {
    std::string detail;
    if (health.state == SimHealth::State::notResponding) {
        detail = serviceDownDetail(health.since);
    } else {
        for (const auto& [key, name] : use.devices) {
            if (std::optional<SimHealth::Device> down = health.deviceDown(key)) {
                detail = deviceDownDetail(down->name, key);
                break;
            }
        }
    }
    // The job may have ended while the check ran; its watch may be ending too.
    std::shared_ptr<JobWatch> self = weak_from_this().lock();
    if (detail.empty() || !self || ended_->value()) return;
    limitQueue_.async([self, detail] { self->stopJob(QueueRecord::Result::simulatorDown, detail); });
}

}  // namespace QueueWaiter
