#pragma once
// A monitor for the low-disk tests: its samples carry the startup volume the test sets,
// its clock stands still until the test moves it, sounds are recorded, and its panel's
// search for recent growth hands back the report the test set, counting its runs.

#include "EventLoop.hpp"
#include "../QuietMonitor.hpp"

#include "Tavrin_Kelvane/LowDisk/LowDiskPanelController.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LowDiskScene {
public:
    struct Sounds : SoundSink {
        std::vector<std::string> played;
        void play(std::string_view name) override { played.emplace_back(name); }
    };

    LowDiskScene() {
        Monitor::Options o = quietMonitor();
        o.sample = [this] {
            std::lock_guard lock(mutex_);
            ++samples_;
            VantorSnapshot s;
            s.metrics.timestamp = now();
            if (free_ >= 0) s.metrics.volumes = {{"/", "Диск", total_, free_}};
            return s;
        };
        o.now = [this] { return now(); };
        o.sounds = sounds;
        o.beep = [] {};
        monitor = std::make_unique<Monitor>(std::move(o));
        monitor->lowDisk().setScan([this](const std::shared_ptr<DiskUsage::Progress>&) {
            ++scans;
            std::lock_guard lock(mutex_);
            return report_;
        });
        pumpUntil([this] { return samplesTaken() > 0 && !monitor->sampling(); });
    }
    ~LowDiskScene() { monitor->willTerminate(); }

    Date now() const {
        return start_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(offset_.load()));
    }
    void advance(double seconds) { offset_ = offset_.load() + seconds; }

    // The startup volume of the next samples; a negative free count: no volume at all.
    void setFree(std::int64_t free, std::int64_t total = std::int64_t{500} << 30) {
        std::lock_guard lock(mutex_);
        free_ = free;
        total_ = total;
    }
    void setReport(DiskUsage::Report report) {
        std::lock_guard lock(mutex_);
        report_ = std::move(report);
    }

    // One whole sampling pass with the volume set now, and the redraws it queued.
    bool pass() {
        if (!pumpUntil([this] { return !monitor->sampling(); })) return false;
        const int before = samplesTaken();
        monitor->tick();
        return pumpUntil([&] { return samplesTaken() > before && !monitor->sampling(); }) && pumpQueued();
    }
    int samplesTaken() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

    LowDiskPanelController& lowDisk() { return monitor->lowDisk(); }
    bool shown() { return lowDisk().panelVisible(); }
    static std::vector<VantorStore::Action> logged() {
        std::vector<VantorStore::Action> out;
        for (const VantorStore::Action& a : VantorStore::recentActions(200))
            if (a.kind == "disk_low") out.push_back(a);
        return out;
    }

    std::shared_ptr<Sounds> sounds = std::make_shared<Sounds>();
    std::atomic<int> scans{0};
    std::unique_ptr<Monitor> monitor;

private:
    std::mutex mutex_;
    std::int64_t free_ = -1;
    std::int64_t total_ = 0;
    DiskUsage::Report report_;
    int samples_ = 0;
    const Date start_ = Clock::now();
    std::atomic<double> offset_{0};
};
