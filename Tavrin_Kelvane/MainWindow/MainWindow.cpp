#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupSection.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/Move/MoveSection.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Palette/VantorCommands.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/Tour/FirstRunTour.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"
#include "Tavrin_Kelvane/Windows/SheetOverlay.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallSection.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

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
    case MainSection::updates:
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
        if (!StoredOptions::flag("firstRunTourDone", false)) openedWindow->startTour();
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
    auto* palette = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(palette, &QShortcut::activated, this, [this] { showPalette(); });
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settings, &QShortcut::activated, this, [] { SettingsWindow::show(std::optional<SettingsPane>()); });
}

// The overlay goes at once from the window's view; it is deleted after the event that
// closed it (a click on one of its own buttons).
void MainWindow::closeOverlay(QPointer<SheetOverlay>& overlay) {
    if (!overlay) return;
    overlay->hide();
    overlay->deleteLater();
    overlay = nullptr;
}

void MainWindow::showTour(Monitor& monitor) {
    show(monitor);
    openedWindow->startTour();
}

void MainWindow::startTour() {
    closeOverlay(tour_);
    tour_ = new SheetOverlay(*this, new FirstRunTour(*monitor_, [this] { closeOverlay(tour_); }));
}

PaletteView* MainWindow::palette() const { return palette_ ? static_cast<PaletteView*>(palette_->panel()) : nullptr; }
FirstRunTour* MainWindow::tour() const { return tour_ ? static_cast<FirstRunTour*>(tour_->panel()) : nullptr; }

void MainWindow::showPalette() {
    if (palette_ || !monitor_) return;
    Monitor& monitor = *monitor_;
    VantorCommands::State state;
    state.settingsPanes = SettingsPanes::visible(FanController::supported());
    const std::optional<Integration::Status>& integration = monitor.integration();
    state.offerClaude = integration && monitor.embeddedCLI() && !integration->connected();
    VantorCommands::Actions actions;
    actions.showSection = [this](MainSection section) {
        if (monitor_) show(*monitor_, section);
    };
    actions.openSettings = [](SettingsPane pane) { SettingsWindow::show(pane); };
    actions.checkUpdates = [this] {
        if (!monitor_) return;
        show(*monitor_, MainSection::updates);
        updates_->check();
    };
    actions.connectClaude = [this] {
        if (monitor_) monitor_->toggleIntegration();
    };
    actions.showGuide = [this] {
        if (monitor_) monitor_->help().show();
    };
    actions.showTour = [this] { startTour(); };
    PaletteView::Options options;
    options.commands = VantorCommands::commands(state, actions);
    if (const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        options.usage = CommandPalette::loadUsage(*defaults, VantorCommands::usageKey);
    options.prompt = QStringLiteral("Раздел, действие или настройка…");
    options.run = [this](const PaletteCommand& command) { runCommand(command); };
    options.close = [this] { closeOverlay(palette_); };
    palette_ = new SheetOverlay(*this, new PaletteView(std::move(options)));
    palette()->field()->setFocus();
}

void MainWindow::runCommand(const PaletteCommand& command) {
    try {
        std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
        if (!defaults) throw DefaultsError("the settings document cannot be opened");
        CommandPalette::recordUse(*defaults, VantorCommands::usageKey, command.id, Clock::now());
    } catch (const DefaultsError& error) {
        QApplication::beep();
        std::cerr << "tavrin-kelvane: vantorPaletteUsage not saved: " << error.what() << '\n';
    }
    closeOverlay(palette_);
    // After this turn: the palette has gone when the command opens a window or a section.
    QTimer::singleShot(0, this, [run = command.run] {
        if (run) run();
    });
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
    } else if (section == MainSection::updates) {
        if (!updates_) updates_ = new UpdatesModel(monitor_->selfUpdater(), {}, this);
        content_ = new UpdatesView(*updates_, [this] { showSection(MainSection::overview); }, this);
        // The report stays between visits; the first visit checks.
        if (!updates_->report()) updates_->check();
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
