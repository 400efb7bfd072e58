#include "Tavrin_Kelvane/LowDisk/LowDiskPanelController.hpp"

#include "Tavrin_Kelvane/Windows/FloatingPanel.hpp"

#include "Platform/UserDefaults.hpp"
#include "Platform/WorkQueue.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskTexts.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskView.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>

namespace LowDiskPanelControllerFile {

constexpr int edgeGap = 16;  // from the right edge of the free area
constexpr int topGap = 12;   // from its top
constexpr double scanDeadline = 300;
constexpr double historyDays = 7.0;
// The search yields to what the owner does.
constexpr int scanNice = 10;


LowDiskPanelController::Hooks completed(LowDiskPanelController::Hooks h) {
    if (!h.now) h.now = [] { return Clock::now(); };
    if (!h.sounds) h.sounds = systemSoundSink();
    if (!h.lowDiskGB) {
        h.lowDiskGB = []() -> std::optional<std::int64_t> {
            const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
            return defaults ? defaults->integer("lowDiskGB") : std::nullopt;
        };
    }
    if (!h.scan) {
        h.scan = [](const std::shared_ptr<DiskUsage::Progress>& progress) {
            const DiskUsage::Access access{DiskUsage::hasFullDiskAccess(), VantorStore::scanUserFolders(), {}};
            return DiskUsage::scan(std::nullopt, std::nullopt, access, scanDeadline, progress, DiskUsage::home());
        };
    }
    return h;
}

}  // namespace LowDiskPanelControllerFile


LowDiskPanelController::LowDiskPanelController(Hooks hooks)
    : hooks_(LowDiskPanelControllerFile::completed(std::move(hooks))), scans_(std::make_unique<SerialQueue>("lowdisk.scan")) {}

LowDiskPanelController::~LowDiskPanelController() {
    alive_.reset();
    // A search under way stops at its next look; the queue then ends.
    if (progress_) progress_->cancel();
    scans_.reset();
}

bool LowDiskPanelController::panelVisible() const { return panel_ && panel_->isVisible(); }

void LowDiskPanelController::evaluate(const SystemMetrics& metrics) {
    const std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
    if (!boot) return;
    const Date now = hooks_.now();
    const std::int64_t threshold = LowDiskRules::threshold(hooks_.lowDiskGB());
    switch (LowDiskRules::decide(state_, boot->freeBytes, threshold, now)) {
    case LowDiskRules::Step::recovered:
        state_ = {};
        orderOut();
        return;
    case LowDiskRules::Step::unchanged: return;
    case LowDiskRules::Step::quiet:
        if (panelVisible()) refresh(boot->path, boot->totalBytes, boot->freeBytes);
        return;
    case LowDiskRules::Step::raise: break;
    }
    state_.shownAt = now;
    state_.shownCritical = boot->freeBytes < LowDiskRules::criticalLevel;
    model_.recent.clear();
    model_.scanned = false;
    refresh(boot->path, boot->totalBytes, boot->freeBytes);
    present();
    hooks_.sounds->play("Funk");
    VantorStore::log({now, "vantor", "disk_low", 0, boot->name, LowDiskTexts::logDetail(boot->freeBytes)});
    scanRecent();
}

void LowDiskPanelController::refresh(const std::string& path, std::int64_t total, std::int64_t free) {
    model_.free = free;
    model_.total = total;
    model_.change = DiskHistory::freeChange(path, LowDiskPanelControllerFile::historyDays, free, hooks_.now());
    model_.announce();
}

void LowDiskPanelController::present() {
    if (!hooks_.open) return;
    if (!panel_) {
        auto panel = std::make_unique<FloatingPanel>();
        std::weak_ptr<int> alive = alive_;
        panel->hold(new LowDiskView(
            model_,
            [this, alive] {
                if (alive.lock()) orderOut();
            },
            [this, alive](MainSection section) {
                if (alive.lock()) hooks_.open(section);
            },
            DiskUsage::home(), Language::current(), panel.get()));
        panel_ = std::move(panel);
    }
    place();
    panel_->show();
    panel_->raise();
}

void LowDiskPanelController::place() {
    if (!panel_) return;
    panel_->adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    panel_->move(room.x() + room.width() - panel_->frameGeometry().width() - LowDiskPanelControllerFile::edgeGap, room.y() + LowDiskPanelControllerFile::topGap);
}

void LowDiskPanelController::orderOut() {
    if (panel_) panel_->hide();
}

void LowDiskPanelController::scanRecent() {
    if (model_.scanning) return;
    model_.scanning = true;
    model_.announce();
    progress_ = std::make_shared<DiskUsage::Progress>();
    std::weak_ptr<int> alive = alive_;
    QObject* gui = QCoreApplication::instance();
    scans_->async([scan = hooks_.scan, progress = progress_, alive, gui, this] {
        static thread_local const bool lowered = [] {
            return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), LowDiskPanelControllerFile::scanNice) == 0;
        }();
        (void)lowered;
        DiskUsage::Report report = scan(progress);
        QMetaObject::invokeMethod(
            gui,
            [this, alive, report = std::move(report)] {
                if (alive.lock()) apply(report);
            },
            Qt::QueuedConnection);
    });
}

void LowDiskPanelController::apply(const DiskUsage::Report& report) {
    model_.scanning = false;
    model_.scanned = true;
    model_.recent = LowDiskTexts::recentOf(report);
    model_.recentSince = report.recentSince;
    model_.safeBytes = LowDiskTexts::safeBytesOf(report);
    model_.announce();
    place();
}
