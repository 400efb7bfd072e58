/*
 * Builds and ends the runner's core, and carries public calls onto its serial queue, so that the
 * state needs no lock of its own. Reads, callback setting, `stop` and `tick` wait for their turn
 * there; `set`, `start` and `retry` return at once. The timer thread does no work itself: it
 * queues one step a second, which runs only while `started` holds.
 */
#include "VantorCore/NetGuard/NetGuardRunnerCore.hpp"

#include <chrono>

namespace NetGuardRunnerLifecycle {
namespace {

// Each probe on a thread of its own: every due link is probed at once, and a probe that
// hangs holds up nothing but itself.
void probeOnOwnThread(std::function<void()> work) { std::thread(std::move(work)).detach(); }

}  // namespace
}  // namespace NetGuardRunnerLifecycle

NetGuardRunner::Core::Core(NetGuardEnvironment environment, std::filesystem::path dir, WorkQueue probeQueue)
    : env(std::move(environment)), directory(std::move(dir)),
      probes(probeQueue ? std::move(probeQueue) : WorkQueue(NetGuardRunnerLifecycle::probeOnOwnThread)) {
    load();
}

// A `std::thread` destroyed while still joinable ends the process, so the timer is joined before
// the members go.
NetGuardRunner::Core::~Core() { stopTimer(); }

void NetGuardRunner::Core::startTimer() {
    std::lock_guard lock(timerMutex);
    if (timerRunning) return;
    timerRunning = true;
    timer = std::thread([this] {
        auto next = std::chrono::steady_clock::now();
        std::unique_lock lock(timerMutex);
        while (timerRunning) {
            queue.async([this] {
                if (started) step(env.now());
            });
            // Counted from the last due time, not from now, so that delays don't add up: a wake at
            // 1.2 s is still followed by one due at 2.0 s.
            next += std::chrono::seconds(1);
            timerWake.wait_until(lock, next, [this] { return !timerRunning; });
        }
    });
}

void NetGuardRunner::Core::stopTimer() {
    {
        std::lock_guard lock(timerMutex);
        timerRunning = false;
    }
    timerWake.notify_all();
    // Joined with `timerMutex` released: the timer thread must take it again to leave its wait,
    // and would otherwise never end. A thread cannot join itself, hence the id check.
    if (timer.joinable() && timer.get_id() != std::this_thread::get_id()) timer.join();
}

void NetGuardRunner::Core::stopOnQueue() {
    stopTimer();
    started = false;
    // A round in flight is not waited for: when it comes back it is dropped.
    ++round;
    // The dropped round no longer counts as in flight for a later start.
    probing = false;
    removeStatusFile();
    written.reset();
    // Withdraws only what was sent; the answer is ignored, as no step follows to send it again.
    if (!ranked.empty()) {
        ranked.clear();
        env.rank({}, [](bool) {});
    }
}

NetGuardRunner::NetGuardRunner(NetGuardEnvironment environment, std::filesystem::path directory, WorkQueue probes)
    : core_(std::make_shared<Core>(std::move(environment), std::move(directory), std::move(probes))) {}

NetGuardRunner::~NetGuardRunner() { stop(); }

void NetGuardRunner::onStatus(std::function<void(const NetGuardStatus&)> callback) {
    core_->queue.sync([&] { core_->statusCallback = std::move(callback); });
}

void NetGuardRunner::onEvent(std::function<void(const NetGuardHistoryEntry&)> callback) {
    core_->queue.sync([&] { core_->eventCallback = std::move(callback); });
}

NetGuardConfig NetGuardRunner::config() const {
    NetGuardConfig out;
    core_->queue.sync([&] { out = core_->engine.config(); });
    return out;
}

std::vector<NetGuardHistoryEntry> NetGuardRunner::events() const {
    std::vector<NetGuardHistoryEntry> out;
    core_->queue.sync([&] { out = core_->history; });
    return out;
}

NetGuardStatus NetGuardRunner::status() const {
    NetGuardStatus out;
    core_->queue.sync([&] { out = core_->makeStatus(); });
    return out;
}

void NetGuardRunner::set(NetGuardConfig config) {
    Core* core = core_.get();
    core->queue.async([core, config = std::move(config)]() mutable { core->setConfig(std::move(config)); });
}

void NetGuardRunner::start() {
    Core* core = core_.get();
    core->queue.async([core] {
        if (core->started) return;
        core->started = true;
        core->startTimer();
    });
}

void NetGuardRunner::stop() {
    Core* core = core_.get();
    core->queue.sync([core] { core->stopOnQueue(); });
}

void NetGuardRunner::retry() {
    Core* core = core_.get();
    core->queue.async([core] {
        // Without this a refusal lasts 300 s. The new `changedAt` gives the system another 8 s
        // before the ranking is judged.
        core->refused = false;
        core->rankedAgain = false;
        core->changedAt = core->env.now();
    });
}

void NetGuardRunner::tick() {
    Core* core = core_.get();
    // Does not look at `started`, so it steps without the timer too.
    core->queue.sync([core] { core->step(core->env.now()); });
}
