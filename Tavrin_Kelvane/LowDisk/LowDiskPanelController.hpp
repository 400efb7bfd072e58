#pragma once
// The low-disk panel: on every published sample it decides from the startup volume's
// free space whether the panel is raised, refreshed, left alone or hidden. A raising
// plays "Funk", logs `disk_low` and searches the startup volume for recent growth on a
// thread of its own at lower priority (one search at a time; its report is applied on
// the GUI thread, also when the panel was dismissed meanwhile).
//
// The panel is a frameless tool window above the others at the top right of the
// screen's free area, shown without taking the focus and moved by dragging its
// background; Wayland compositors place it themselves. Made on the first raising and
// kept; dismissing only hides it.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskModel.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskRules.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;
class SerialQueue;
struct SoundSink;
namespace DiskUsage {
class Progress;
}

class LowDiskPanelController {
public:
    // The controller's hands; each empty one is the real thing.
    struct Hooks {
        std::function<Date()> now;
        std::shared_ptr<SoundSink> sounds;
        // The owner's "lowDiskGB" as stored, absent when unset.
        std::function<std::optional<std::int64_t>()> lowDiskGB;
        // The search for recent growth (run off the GUI thread); it should stop early
        // once `progress` is cancelled.
        std::function<DiskUsage::Report(const std::shared_ptr<DiskUsage::Progress>& progress)> scan;
        // Shows the main window at a section; without it the panel is never shown (there
        // is no way on from it).
        std::function<void(MainSection)> open;
    };

    explicit LowDiskPanelController(Hooks hooks = {});
    ~LowDiskPanelController();
    LowDiskPanelController(const LowDiskPanelController&) = delete;
    LowDiskPanelController& operator=(const LowDiskPanelController&) = delete;

    void setScan(decltype(Hooks::scan) scan) { hooks_.scan = std::move(scan); }

    // One sample's verdict (see LowDiskRules); called with every published sample.
    void evaluate(const SystemMetrics& metrics);
    // Sets the figures and the week's change of free space.
    void refresh(const std::string& path, std::int64_t total, std::int64_t free);
    // Makes the panel on first use, places it and shows it without activating anything.
    void present();
    // Sizes the panel to its content and puts it at the top right.
    void place();
    // Starts the search for recent growth unless one runs.
    void scanRecent();
    // The search's report, on the GUI thread.
    void apply(const DiskUsage::Report& report);
    // Hides the panel ("Не сейчас" and the ways on).
    void orderOut();

    LowDiskModel& model() { return model_; }
    QWidget* panel() const { return panel_.get(); }
    bool panelVisible() const;
    const LowDiskRules::State& state() const { return state_; }

private:
    Hooks hooks_;
    LowDiskModel model_;
    std::unique_ptr<QWidget> panel_;
    LowDiskRules::State state_;
    std::shared_ptr<DiskUsage::Progress> progress_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Declared last: ends (after the search was asked to stop) before the rest goes.
    std::unique_ptr<SerialQueue> scans_;
};
