#pragma once
// A monitor for the quit-suggestion tests: its samples come from the test, its clock
// stands still until the test moves it (a loaded machine's slow passes add no time),
// beeps are counted, the named sounds recorded, and every pass is waited for.

#include "QuietMonitor.hpp"
#include "EventLoop.hpp"
#include "Tavrin_Kelvane/SoundRecorder.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionPanelController.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SuggestionScene {
public:
    SuggestionScene() {
        Monitor::Options o;
        o.sample = [this] {
            std::lock_guard lock(mutex_);
            ++samples_;
            VantorSnapshot s = next_;
            s.metrics.timestamp = now();
            return s;
        };
        o.now = [this] { return now(); };
        o.beep = [this] { ++beeps; };
        o.sounds = sounds;
        o.extrasReaders = quietExtrasReaders();
        monitor = std::make_unique<Monitor>(std::move(o));
        pumpUntil([this] { return samplesTaken() > 0 && !monitor->sampling(); });
    }
    ~SuggestionScene() { monitor->willTerminate(); }

    Date now() const {
        return start_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(offset_.load()));
    }
    void advance(double seconds) { offset_ = offset_.load() + seconds; }

    void setSample(VantorSnapshot sample) {
        std::lock_guard lock(mutex_);
        next_ = std::move(sample);
    }

    // One whole sampling pass with the sample set now, and the redraws it queued.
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

    // The log's lines of that kind, newest first.
    static std::vector<VantorStore::Action> logged(const std::string& kind) {
        std::vector<VantorStore::Action> out;
        for (const VantorStore::Action& a : VantorStore::recentActions(200))
            if (a.kind == kind) out.push_back(a);
        return out;
    }

    QWidget* panel() { return monitor->panel().panel(); }
    bool panelShown() { return panel() && panel()->isVisible(); }

    // The button titled `title` in the panel's row of the app `app` (or outside the rows
    // when `app` is empty).
    QAbstractButton* button(const QString& title, const QString& app = {}) {
        if (!panel()) return nullptr;
        for (QAbstractButton* b : panel()->findChildren<QAbstractButton*>()) {
            if (b->text() != title) continue;
            if (app.isEmpty()) return b;
            // Each row is named after its app.
            for (QWidget* up = b->parentWidget(); up; up = up->parentWidget()) {
                if (up->accessibleName().isEmpty()) continue;
                if (up->accessibleName() == app) return b;
                break;
            }
        }
        return nullptr;
    }
    // The panel's texts (labels), in order.
    QStringList texts() {
        QStringList out;
        if (panel())
            for (QLabel* l : panel()->findChildren<QLabel*>()) out << l->text();
        return out;
    }

    std::unique_ptr<Monitor> monitor;
    std::atomic<int> beeps{0};
    std::shared_ptr<SoundRecorder> sounds = std::make_shared<SoundRecorder>();

private:
    std::mutex mutex_;
    VantorSnapshot next_;
    int samples_ = 0;
    const Date start_ = Clock::now();
    std::atomic<double> offset_{0};
};
