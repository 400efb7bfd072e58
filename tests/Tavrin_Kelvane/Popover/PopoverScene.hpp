#pragma once
// A monitor for the popover's tests over one fixture sample the test may change: a busy
// machine with low space on its boot disk, an external disk, a CPU temperature, a health
// score below 100, a few apps; tickets held by sleeping processes.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/QueueScene.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

namespace popoverScene {

constexpr std::int64_t gb = std::int64_t{1} << 30;

inline VantorSnapshot busyMachine() {
    VantorSnapshot s;
    SystemMetrics& m = s.metrics;
    m.timestamp = Clock::now();
    m.cpu.usage = 0.62;
    m.cpu.logicalCores = 10;
    m.cpu.freeCores = 3.8;
    m.memory.totalBytes = 32 * gb;
    m.memory.usedBytes = 24 * gb;
    m.memory.availableBytes = 8 * gb;
    m.memory.pressure = "warning";
    m.memory.swapUsedBytes = 2 * gb;
    m.memory.swapTotalBytes = 4 * gb;
    m.volumes = {{"/", "Система", 494 * gb, 9 * gb}, {"/media/owner/Archive", "Archive", 2000 * gb, 1200 * gb}};
    SensorReport sensors;
    sensors.cpuCelsius = 71.4;
    s.sensors = sensors;
    s.assessment.level = LoadLevel::busy;
    s.assessment.reasons = {"CPU is busy (62%)"};
    s.assessment.reasonsRu = {"процессор занят (62%)"};
    s.assessment.reasonsHe = std::vector<std::string>{"המעבד עמוס (62%)"};
    s.assessment.recommendedParallelJobs = 2;
    s.assessment.admissionSlots = 1;
    Health health;
    health.score = 84;
    health.deductions = {{10, "Memory pressure", "нехватка памяти", "לחץ זיכרון"}, {6, "Low disk", "мало места", "מעט מקום"}};
    s.health = health;
    s.apps = {AppGroup("Firefox", "/opt/firefox", "firefox", 4101, 9, 38.5, 3 * gb, ProcessCategory::userApp, std::nullopt, std::nullopt, std::nullopt),
              AppGroup("Code", "/usr/share/code", "code", 4202, 14, 12.0, 2 * gb, ProcessCategory::userApp, std::nullopt, std::nullopt, std::nullopt),
              AppGroup("Claude", "/opt/claude", "claude", 4303, 3, 22.0, gb, ProcessCategory::aiAgent, std::nullopt, std::nullopt, std::nullopt),
              AppGroup("Telegram", "/opt/telegram", "telegram", 4404, 2, 1.5, gb / 2, ProcessCategory::userApp, std::nullopt, std::nullopt, std::nullopt)};
    return s;
}

// A monitor whose every sample is the scene's sample of the moment, dated now.
class Scene {
public:
    // `adjust` may change the monitor's options before it is made.
    explicit Scene(const std::function<void(Monitor::Options&)>& adjust = {}) : sample_(std::make_shared<Shared>()) {
        sample_->snapshot = busyMachine();
        Monitor::Options o = quietMonitor();
        if (adjust) adjust(o);
        o.sample = [shared = sample_] {
            std::lock_guard lock(shared->mutex);
            VantorSnapshot s = shared->snapshot;
            s.metrics.timestamp = Clock::now();
            return s;
        };
        monitor_ = std::make_unique<Monitor>(std::move(o));
    }
    ~Scene() { monitor_->willTerminate(); }

    Monitor& monitor() { return *monitor_; }

    // Changes the sample and waits for a pass that publishes it.
    template <class F> void change(F f) {
        {
            std::lock_guard lock(sample_->mutex);
            f(sample_->snapshot);
        }
        pass();
    }
    // Waits for a fresh pass and the redraws it queued.
    void pass() {
        if (!pumpUntil([&] { return !monitor_->sampling(); })) ADD_FAILURE() << "a pass did not end";
        monitor_->tick();
        if (!pumpUntil([&] { return !monitor_->sampling() && monitor_->snapshot().has_value(); }))
            ADD_FAILURE() << "no pass published a sample";
        pumpQueued();
    }

private:
    struct Shared {
        std::mutex mutex;
        VantorSnapshot snapshot;
    };
    std::shared_ptr<Shared> sample_;
    std::unique_ptr<Monitor> monitor_;
};

}  // namespace popoverScene
