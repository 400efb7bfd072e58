#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupSection.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/Move/MoveSection.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallSection.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"

#include <QVBoxLayout>

#include <utility>

namespace {

QPointer<MainWindow> openedWindow;

bool sectionBuilt(MainSection section) {
    switch (section) {
    case MainSection::queue:
    case MainSection::overview:
    case MainSection::cleanup:
    case MainSection::move:
    case MainSection::power:
    case MainSection::uninstall:
    case MainSection::nettrail:
    case MainSection::disk: return true;
    default: return false;
    }
}

}  // namespace

MainWindow* MainWindow::existing() { return openedWindow.data(); }

void MainWindow::showDisk(Monitor& monitor, std::optional<std::string> volumePath) {
    show(monitor);
    MainWindow& window = *openedWindow;
    window.diskVolume_ = std::move(volumePath);
    if (window.section_ != MainSection::disk) window.showSection(MainSection::disk);
    else if (window.diskVolume_) window.disk_->select(std::exchange(window.diskVolume_, std::nullopt));
}

void MainWindow::show(Monitor& monitor, std::optional<MainSection> section, std::optional<MonitorModule> module) {
    dismissMenuBarWindow();
    if (openedWindow && openedWindow->monitor_ != &monitor) delete openedWindow.data();
    if (!openedWindow) {
        openedWindow = new MainWindow(monitor);
        // The window goes with its monitor.
        QObject::connect(&monitor, &QObject::destroyed, [] { delete openedWindow.data(); });
    }
    if (section && sectionBuilt(*section)) openedWindow->showSection(*section);
    if (module) openedWindow->openModule(*module);
    openedWindow->QWidget::show();
    openedWindow->raise();
    openedWindow->activateWindow();
}

MainWindow::MainWindow(Monitor& monitor) : QWidget(nullptr), monitor_(&monitor) {
    setWindowTitle(QStringLiteral("Tavrin Kelvane"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    DiskUsageModel::Options disk;
    // The disk screen's ways on: this window's sections, and the uninstaller's window with
    // the app chosen (its section here when the monitor has no window, a preview).
    disk.showCleanup = [this] {
        if (monitor_) show(*monitor_, MainSection::cleanup);
    };
    disk.showMove = [this] {
        if (monitor_) show(*monitor_, MainSection::move);
    };
    disk.showUninstall = [this](const std::string& app) {
        if (!monitor_) return;
        if (UninstallWindowController* window = monitor_->uninstallWindow()) window->show(std::nullopt, app, false);
        else show(*monitor_, MainSection::uninstall);
    };
    disk_ = new DiskUsageModel(std::move(disk), this);
    showSection(MainSection::queue);
}

void MainWindow::showSection(MainSection section) {
    if (content_ && section == section_) return;
    // The old content may be where the request came from (a link on the page): it goes
    // once that event is over.
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    section_ = section;
    if (section == MainSection::overview) {
        MonitorPage::Options options;
        options.open = open_;
        content_ = new MonitorPage(*monitor_, std::move(options), this);
    } else if (section == MainSection::cleanup) {
        content_ = new CleanupSection(*monitor_, this);
    } else if (section == MainSection::move) {
        content_ = makeMoveSection(monitor_->moveWindow(), this);
    } else if (section == MainSection::power) {
        const auto& snapshot = monitor_->snapshot();
        content_ = new PowerHistoryView(snapshot && snapshot->sensors && snapshot->sensors->ups, this);
    } else if (section == MainSection::uninstall) {
        content_ = new UninstallSection({}, this);
    } else if (section == MainSection::nettrail) {
        content_ = new NetTrailView(monitor_->netTrail(), {}, this);
    } else if (section == MainSection::disk) {
        content_ = new DiskUsageView(*disk_, [this] { showSection(MainSection::overview); }, this);
        if (!diskEntered_ || diskVolume_) disk_->select(std::exchange(diskVolume_, std::nullopt));
        diskEntered_ = true;
    } else {
        content_ = new QueueView(*monitor_, std::nullopt, this);
    }
    layout_->addWidget(content_);
}

void MainWindow::openModule(MonitorModule module) {
    open_ = OverviewOpen{module};
    if (section_ != MainSection::overview) showSection(MainSection::overview);
    else if (auto* page = dynamic_cast<MonitorPage*>(content_)) page->request(open_);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (monitor_) monitor_->setWatching(true);
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (monitor_) monitor_->setWatching(false);
}
