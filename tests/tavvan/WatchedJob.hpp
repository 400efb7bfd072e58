#pragma once
// A queued job and the machine around it as a job watcher sees them, made of values the
// test sets between passes, and the clock that moves only when the test moves it.

#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "tavvan/JobWatch.hpp"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace watchtest {

constexpr std::int32_t jobPid = 4242;
constexpr double t0 = 1000;  // uptime at the watcher's start

inline QueueWaiter::Supervision supervision(double limit = 0, bool quietOK = false, bool guest = false) {
    QueueWaiter::Supervision s;
    s.ticket = "job";
    s.limit = limit;
    s.quietOK = quietOK;
    s.guest = guest;
    return s;
}

// The job and the machine as the watcher sees them; the test changes them between passes.
struct FakeJob {
    std::mutex lock;
    double uptime = t0;
    std::uint64_t cpuNanos = 0;
    std::uint64_t diskBytes = 0;
    bool stopped = false;
    std::uint64_t footprint = 0;
    std::uint64_t startTime = 777;
    std::optional<std::uint64_t> outputSize;  // standard output redirected to a file of this size
    QueueGuardSettings settings;
    VantorSnapshot snapshot;
    std::vector<std::pair<std::int32_t, double>> ended;  // calls to end the tree
    JobProbe::SimulatorUseOfTree simulatorUse;           // none by default
    SimHealth::Probing probing;                          // in this test program's store; no xcrun

    FakeJob() {
        settings.silentMinutes = 10;
        settings.stopSilentMinutes = 30;
        snapshot.assessment.admissionSlots = 1;
        snapshot.metrics.cpu.usage = 0.25;
        probing.directory = VantorStore::directory();
        probing.probe = [](const std::vector<std::string>&, double) {
            return SimHealth::ProbeResult{SimHealth::Outcome::failed("no xcrun here"), {}, std::nullopt};
        };
    }

    template <class F> auto with(F f) {
        std::lock_guard guard(lock);
        return f();
    }

    QueueWaiter::WatchSources sources() {
        QueueWaiter::WatchSources s;
        s.uptime = [this] { return with([&] { return uptime; }); };
        s.now = [] { return queuetest::at(queuetest::base); };
        s.sample = [this](std::int32_t, const std::vector<int>& fds) {
            return with([&] {
                JobProbe::TreeSample taken;
                taken.sample.uptime = uptime;
                taken.sample.cpuNanos = cpuNanos;
                taken.sample.diskBytes = diskBytes;
                if (!fds.empty()) taken.sample.outputBytes = outputSize.value_or(0);
                taken.sample.stopped = stopped;
                taken.tree = {jobPid};
                return taken;
            });
        };
        s.fileSize = [this](int fd) { return with([&] { return fd == 1 ? outputSize : std::nullopt; }); };
        s.footprint = [this](const std::vector<std::int32_t>&) { return with([&] { return footprint; }); };
        s.startTime = [this](std::int32_t) { return with([&] { return startTime; }); };
        s.end = [this](std::int32_t pid, double grace) { with([&] { ended.emplace_back(pid, grace); }); };
        s.settings = [this] { return with([&] { return settings; }); };
        s.snapshot = [this] { return with([&] { return snapshot; }); };
        s.simulatorUse = [this](const std::vector<std::int32_t>&) { return with([&] { return simulatorUse; }); };
        s.probing = [this] { return with([&] { return probing; }); };
        return s;
    }
};

}  // namespace watchtest
