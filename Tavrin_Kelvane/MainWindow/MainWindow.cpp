/*
 * Holds the application's one main window and swaps the page beside the sidebar. A choice from the
 * sidebar, the palette or another window goes through select to showSection, which drops the old
 * page and calls the maker found in the entry table. Pages are built anew on each visit, while the
 * models of the tool sections are made once and stay with the window. Monitor and model signals
 * feed the sidebar's badges and, while it is open, the command palette. The static entry points go
 * through show(), which makes openedWindow valid before anything uses it.
 */
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"

#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Modules/ModulesView.hpp"
#include "Tavrin_Kelvane/Access/RemoteAccessView.hpp"
#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"
#include "Tavrin_Kelvane/ActionLog/ActivityView.hpp"
#include "LinkCore/Watchdog.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Macs/MyMacsView.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSidebar.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalHubView.hpp"
#include "Tavrin_Kelvane/MainWindow/SectionBadges.hpp"
#include "Tavrin_Kelvane/Settings/SettingsDefaults.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupSection.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "Tavrin_Kelvane/Move/MoveSection.hpp"
#include "Tavrin_Kelvane/Move/MoveWindowController.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Palette/VantorCommands.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/Tour/FirstRunTour.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"
#include "Tavrin_Kelvane/Windows/SheetOverlay.hpp"
#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallSection.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QSplitter>
#include <QToolBar>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <sstream>
#include <utility>

namespace {

// A QPointer, so it turns null by itself when the window deletes itself on closing; show() then
// builds a new one.
QPointer<MainWindow> openedWindow;

}  // namespace

// The sections as a table: one whose view this build does not have stands without a maker
// and is not listed.
struct MainWindow::Entry {
    MainSection section;
    // A null pointer here makes isListed false, which keeps the section out of the sidebar and
    // sends requests for it to the overview.
    QWidget* (MainWindow::*make)();
};

// Searches by section, so the order of these rows is free, unlike the table in MainSection.cpp.
const MainWindow::Entry* MainWindow::entryOf(MainSection section) {
    static const Entry entries[] = {
        {MainSection::overview, &MainWindow::makeOverview},
        {MainSection::activity, &MainWindow::makeActivity},
        {MainSection::power, &MainWindow::makePower},
        {MainSection::queue, &MainWindow::makeQueue},
        {MainSection::nettrail, &MainWindow::makeNetTrail},
        {MainSection::cleanup, &MainWindow::makeCleanup},
        {MainSection::disk, &MainWindow::makeDisk},
        {MainSection::move, &MainWindow::makeMove},
        {MainSection::updates, &MainWindow::makeUpdates},
        {MainSection::uninstall, &MainWindow::makeUninstall},
        {MainSection::terminal, &MainWindow::makeTerminal},
        {MainSection::macs, &MainWindow::makeMacs},
        {MainSection::access, &MainWindow::makeAccess},
    };
    for (const Entry& entry : entries)
        if (entry.section == section) return &entry;
    return nullptr;
}

std::vector<MainSection> MainWindow::listed() {
    std::vector<MainSection> sections;
    for (const MainSection section : allMainSections)
        if (isListed(section)) sections.push_back(section);
    return sections;
}

bool MainWindow::isListed(MainSection section) {
    const Entry* entry = entryOf(section);
    return entry && entry->make;
}

// The stored text may be absent, unknown or name an unlisted section; each of these ends at the
// overview, so the result can be shown as it is.
MainSection MainWindow::storedSection() {
    const std::optional<std::string> raw = SettingsDefaults::text(sectionKey);
    const std::optional<MainSection> section = raw ? MainSections::fromRaw(*raw) : std::nullopt;
    return section && isListed(*section) ? *section : MainSection::overview;
}

MainWindow* MainWindow::existing() { return openedWindow.data(); }

// The volume is left in diskVolume_ for makeDisk to pick up when the section has to be opened. If
// the disk page already shows, makeDisk will not run, so the volume goes straight to the model;
// without a volume the page's selection stays.
void MainWindow::showDisk(Monitor& monitor, std::optional<std::string> volumePath) {
    show(monitor);
    MainWindow& window = *openedWindow;
    window.diskVolume_ = std::move(volumePath);
    if (window.section_ != MainSection::disk) window.select(MainSection::disk);
    else if (window.diskVolume_) window.disk_->select(std::exchange(window.diskVolume_, std::nullopt));
}

// Reuses the open window when it belongs to the same monitor. A window of another monitor is
// deleted at once, not later, so that openedWindow is null and the next step builds a new one.
// Without a section the window keeps the one it shows. The module comes after the section, since
// openModule may itself switch to the overview.
void MainWindow::show(Monitor& monitor, std::optional<MainSection> section, std::optional<MonitorModule> module) {
    dismissMenuBarWindow();
    if (openedWindow && openedWindow->monitor_ != &monitor) delete openedWindow.data();
    if (!openedWindow) {
        openedWindow = new MainWindow(monitor);
        // The window goes with its monitor.
        QObject::connect(&monitor, &QObject::destroyed, [] { delete openedWindow.data(); });
        if (!StoredOptions::flag("firstRunTourDone", false)) openedWindow->startTour();
    }
    if (section) openedWindow->select(isListed(*section) ? *section : MainSection::overview);
    if (module) openedWindow->openModule(*module);
    bringForward(*openedWindow);
}

// Builds the parts in the order they are needed: the disk model, the sidebar and page column, the
// toolbar, and then the first page. The badges and the frame come last.
MainWindow::MainWindow(Monitor& monitor, MyMacs* macs, ActivityView::Options activity)
    : QMainWindow(nullptr), monitor_(&monitor), macs_(macs), activity_(std::move(activity)) {
    setAttribute(Qt::WA_DeleteOnClose);
    showSubtitle({});
    setMinimumSize(minimumWidth, minimumHeight);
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
    // Made here and not on the first visit, because showDisk may hand it a volume and makeDisk
    // expects it to exist.
    disk_ = new DiskUsageModel(std::move(disk), this);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    // The sidebar with the connected companion modules' footer under it.
    auto* side = new QWidget(split);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    sidebar_ = new MainSidebar(listed(), [this](MainSection section) { select(section); }, side);
    sideColumn->addWidget(sidebar_, 1);
    sideColumn->addWidget(new ModulesFooter(ModulesModel::shared(), side));
    auto* detail = new QWidget(split);
    layout_ = new QVBoxLayout(detail);
    layout_->setContentsMargins(0, 0, 0, 0);
    split->addWidget(side);
    split->addWidget(detail);
    // The stretch factors give extra width to the page when the window grows, while the sidebar
    // keeps its size within its own bounds.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    const int sideWidth = sidebar_->sizeHint().width();
    split->setSizes({sideWidth, width - sideWidth});
    setCentralWidget(split);

    auto* bar = bar_ = new QToolBar(this);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The expanding empty widget takes up the free width and so pushes the two actions to the
    // trailing edge.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    find_ = bar->addAction(QStringLiteral("Найти в Kelvane"));
    find_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    find_->setToolTip(QStringLiteral("Найти раздел, действие или настройку (Ctrl+K)"));
    connect(find_, &QAction::triggered, this, [this] { showPalette(); });
    settings_ = bar->addAction(QStringLiteral("Настройки"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings_->setToolTip(QStringLiteral("Настройки Tavrin Kelvane (Ctrl+,)"));
    connect(settings_, &QAction::triggered, this, [] { SettingsWindow::show(std::optional<SettingsPane>()); });
    addToolBar(Qt::TopToolBarArea, bar);
    drawToolbarIcons();

    // Calls showSection and not select, so opening a window does not write the setting. It must
    // follow the sidebar, the layout and the toolbar: makeOverview inserts its own bar before
    // bar_.
    showSection(storedSection());
    connect(&monitor, &Monitor::changed, this, [this] { refreshBadges(); });
    if (SelfUpdater* updater = &monitor.selfUpdater()) connect(updater, &SelfUpdater::changed, this, [this] { refreshBadges(); });
    connect(&ModulesModel::shared(), &ModulesModel::changed, this, [this] { refreshBadges(); });
    refreshBadges();
    restoreFrame();
}

// The toolbar's symbols in the window's text colour, drawn again when the palette changes.
void MainWindow::drawToolbarIcons() {
    // Qualified because MainWindow::palette() hides the widget's colour palette and returns the
    // command palette's view.
    find_->setIcon(SettingsSymbols::icon("magnifyingglass", QWidget::palette().color(QPalette::WindowText), 16, *this));
    settings_->setIcon(FrameSymbols::icon("gearshape", Tint::primary, 16, *this));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Events can arrive while the constructor is still running; the check on find_ skips those
    // that come before the toolbar exists.
    if (event->type() == QEvent::PaletteChange && find_) drawToolbarIcons();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // The updates page's "Готово" is the window's default button while the page shows.
    if (auto* updates = section_ == MainSection::updates ? dynamic_cast<UpdatesView*>(content_) : nullptr;
        updates && updates->takeReturn(*event))
        return;
    QMainWindow::keyPressEvent(event);
}

// Works out all three badges afresh from the present state, so any signal may call it, in any
// order and as often as it likes.
void MainWindow::refreshBadges() {
    if (!monitor_) return;
    Monitor& monitor = *monitor_;
    // Until the updates section is first visited there is no model, hence no report; the badge
    // then rests on the self-updater and the modules alone.
    sidebar_->setBadge(MainSection::updates,
                       SectionBadges::updates(updates_ ? updates_->report() : std::nullopt,
                                              monitor.selfUpdater().available().has_value(),
                                              ModulesModel::shared().updatable().size()));
    // Stays empty while there is no snapshot or the snapshot has no boot volume, so an unknown
    // amount is not passed on as zero free bytes.
    std::optional<std::int64_t> bootFree;
    if (const auto& snapshot = monitor.snapshot())
        if (const std::optional<SystemMetrics::Volume> boot = snapshot->metrics.bootVolume()) bootFree = boot->freeBytes;
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    sidebar_->setBadge(MainSection::cleanup,
                       SectionBadges::cleanup(bootFree, defaults ? defaults->integer("lowDiskGB") : std::nullopt));
    sidebar_->setBadge(MainSection::queue, SectionBadges::queue(monitor.jobQueue().size()));
}

// The frame as kept: "x y w h", put back only when its top-left corner and most of it lie
// on a screen, and no larger than that screen's free area; else the standard size, or as
// much of it as the screen holds, in the middle of the screen.
void MainWindow::restoreFrame() {
    if (const std::optional<std::string> kept = SettingsDefaults::text(frameKey)) {
        std::istringstream in(*kept);
        // All four numbers must be read: "100 80 1200" stops at the missing height and falls
        // through to the standard size. restoreInsideScreen stands last in the condition, so it is
        // tried with a complete frame of at least the minimum size.
        int x = 0, y = 0, w = 0, h = 0;
        if (in >> x >> y >> w >> h && w >= minimumWidth && h >= minimumHeight &&
            restoreInsideScreen(*this, QRect(x, y, w, h)))
            return;
    }
    resize(width, height);
    centreOnScreen(*this);
}

void MainWindow::saveFrame() const {
    // geometry() leaves out the window manager's frame. A window at 140, 90 of 1100 by 700 is kept
    // as "140 90 1100 700", the order restoreFrame reads.
    const QRect frame = geometry();
    SettingsDefaults::setText(frameKey, std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                                            std::to_string(frame.width()) + " " + std::to_string(frame.height()));
}

// The call often comes from the overlay's own panel, through its close callback, so deletion waits
// for the event loop. Hiding takes it off the screen at once, and clearing the pointer lets a new
// overlay be made straight away.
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

// A tour already open is closed first, so starting again begins with a fresh one. This also covers
// showTour, whose call to show() may have just started the first-run tour.
void MainWindow::startTour() {
    closeOverlay(tour_);
    tour_ = new SheetOverlay(*this, new FirstRunTour(*monitor_, [this] { closeOverlay(tour_); }));
}

// The static_cast holds because showPalette puts a PaletteView into this overlay; another kind of
// panel there would break it. The same goes for tour() and startTour.
PaletteView* MainWindow::palette() const { return palette_ ? static_cast<PaletteView*>(palette_->panel()) : nullptr; }
FirstRunTour* MainWindow::tour() const { return tour_ ? static_cast<FirstRunTour*>(tour_->panel()) : nullptr; }

// Leaves openedWindow alone, so existing() does not return a preview and show() does not reuse it.
std::unique_ptr<MainWindow> MainWindow::preview(Monitor& monitor, MyMacs& macs, ActivityView::Options activity) {
    std::unique_ptr<MainWindow> window(new MainWindow(monitor, &macs, std::move(activity)));
    // The caller's to delete: closing only hides it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

void MainWindow::showPalette() {
    // A second Ctrl+K while the palette is open does nothing.
    if (palette_ || !monitor_) return;
    // Not over another sheet (the tour, adding a Mac): Ctrl+K waits until it is closed.
    for (const QObject* child : children())
        if (const auto* sheet = dynamic_cast<const SheetOverlay*>(child); sheet && !sheet->isHidden()) return;
    // The overlay is the context object of the connections made below, so Qt drops them when it is
    // destroyed. Until then refreshPalette's own check covers the time between closing and
    // deletion, when palette_ is already null.
    palette_ = new SheetOverlay(*this, new PaletteView(paletteOptions(true)));
    palette()->field()->setFocus();
    // While it is open the list follows the sessions, the companion apps and the integration:
    // each sample asks the session host again, and its answer lists the sessions anew.
    connect(monitor_, &Monitor::changed, palette_, [this](Monitor::Published which) {
        // A new snapshot asks the host for its sessions again; changes of the integration only
        // rebuild the list.
        if (which == Monitor::Published::snapshot) refreshPalette(true);
        else if (which == Monitor::Published::integration || which == Monitor::Published::connecting) refreshPalette(false);
    });
    // The host's answer arrives as sessionsChanged and is taken with false. Asking again here
    // would make each answer start the next request.
    if (TerminalServices* terminals = TerminalServices::shared())
        connect(&terminals->terminals(), &Terminals::sessionsChanged, palette_, [this] { refreshPalette(false); });
    connect(&ModulesModel::shared(), &ModulesModel::changed, palette_, [this] { refreshPalette(false); });
}

// Replaces the commands and usage figures in the open view; its prompt and callbacks stay as
// showPalette set them.
void MainWindow::refreshPalette(bool askHost) {
    if (!palette_ || !monitor_) return;
    PaletteView::Options options = paletteOptions(askHost);
    palette()->setCommands(std::move(options.commands), std::move(options.usage));
}

// Gathers the present state, binds the actions to this window and turns both into commands.
// askHost is passed on to the terminal entries and affects nothing else here.
PaletteView::Options MainWindow::paletteOptions(bool askHost) {
    Monitor& monitor = *monitor_;
    VantorCommands::State state;
    state.settingsPanes = SettingsPanes::visible(FanController::supported(), TerminalServices::shared() != nullptr);
    const std::optional<Integration::Status>& integration = monitor.integration();
    // Connecting is offered when the integration's status is known, the embedded tool is there and
    // the status says not connected; an unknown status offers nothing.
    state.offerClaude = integration && monitor.embeddedCLI() && !integration->connected();
    if (monitor.terminalEntries) state.terminals = monitor.terminalEntries(askHost);
    for (const ModuleApp& app : ModulesModel::shared().connectedApps()) state.modules.emplace_back(app.id, app.name());
    VantorCommands::Actions actions;
    // A section this window does not list keeps the one shown.
    actions.showSection = [this](MainSection section) {
        if (monitor_ && isListed(section)) show(*monitor_, section);
    };
    actions.openSettings = [](SettingsPane pane) { SettingsWindow::show(pane); };
    actions.checkUpdates = [this] {
        if (!monitor_) return;
        show(*monitor_, MainSection::updates);
        // The order matters: updates_ is made by makeUpdates, on the first visit to the section.
        updates_->check();
    };
    actions.connectClaude = [this] {
        if (monitor_) monitor_->toggleIntegration();
    };
    actions.openModule = [](const std::string& id) {
        // The command holds the id and looks the app up when it runs, so it follows the catalogue
        // as it is then; an id no longer listed does nothing.
        for (const ModuleApp& app : ModulesModel::shared().catalogue())
            if (app.id == id) ModulesModel::shared().open(app, false);
    };
    actions.showGuide = [this] {
        if (monitor_) monitor_->help().show();
    };
    actions.showTour = [this] { startTour(); };
    PaletteView::Options options;
    options.commands = VantorCommands::commands(state, actions);
    // If the settings cannot be opened the palette still works, with no stored usage.
    if (const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        options.usage = CommandPalette::loadUsage(*defaults, VantorCommands::usageKey);
    options.prompt = QStringLiteral("Раздел, действие или настройка…");
    options.run = [this](const PaletteCommand& command) { runCommand(command); };
    options.close = [this] { closeOverlay(palette_); };
    return options;
}

// Records the use, closes the palette and then runs the command. A failure to record is told by a
// beep and a line on stderr, and the command runs all the same.
void MainWindow::runCommand(const PaletteCommand& command) {
    try {
        std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
        // Thrown inside the same try block so that a document that cannot be opened and a failed
        // write share one way of reporting.
        if (!defaults) throw DefaultsError("the settings document cannot be opened");
        CommandPalette::recordUse(*defaults, VantorCommands::usageKey, command.id, Clock::now());
    } catch (const DefaultsError& error) {
        QApplication::beep();
        std::cerr << "tavrin-kelvane: vantorPaletteUsage not saved: " << error.what() << '\n';
    }
    closeOverlay(palette_);
    // After this turn: the palette has gone when the command opens a window or a section.
    QTimer::singleShot(0, this, [run = command.run] {
        // run is a copy held by the lambda, so it does not depend on the palette, which is on its
        // way out by now. An empty function is skipped.
        if (run) run();
    });
}

// The owner's choice, the palette's and other windows': shown and kept.
void MainWindow::select(MainSection section) {
    showSection(section);
    // Stores section_ and not the argument, because showSection may have fallen back to the
    // overview; what is kept is what is shown.
    SettingsDefaults::setText(sectionKey, std::string(MainSections::raw(section_)));
}

// The one place where the page changes. An unlisted section becomes the overview first, so the
// maker looked up below is there to call.
void MainWindow::showSection(MainSection section) {
    if (!isListed(section)) section = MainSection::overview;
    // Stands before the early return so that the sidebar's row agrees with the page even when the
    // page itself need not change. It does not call back into select.
    sidebar_->select(section);
    if (content_ && section == section_) return;
    // The old content may be where the request came from (a link on the page): it goes
    // once that event is over.
    if (overviewBar_) removeToolBar(overviewBar_);
    // Cleared before the new page is made, because makeOverview sets its own subtitle; clearing
    // later would wipe it.
    showSubtitle({});
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    section_ = section;
    content_ = (this->*entryOf(section)->make)();
    layout_->addWidget(content_);
    // The monitor is watched for the overview, and only while the window is visible. During
    // construction isVisible() is false, and showEvent switches the watching on afterwards.
    if (monitor_) monitor_->setWatching(section_ == MainSection::overview && isVisible());
}

void MainWindow::showSubtitle(const QString& subtitle) {
    const QString title = QStringLiteral("Tavrin Kelvane");
    setWindowTitle(subtitle.isEmpty() ? title : title + QStringLiteral(" — ") + subtitle);
}

QWidget* MainWindow::makeOverview() {
    MonitorPage::Options options;
    options.embedded = true;
    // open_ carries the module asked for by openModule, which sets it before the page is built.
    options.open = open_;
    auto* page = new MonitorPage(*monitor_, std::move(options), this);
    // The page's toolbar is taken into the window, in front of the window's own bar. showSection
    // must take it out again when the page goes, as it is not part of the page's layout.
    overviewBar_ = page->toolbar();
    overviewBar_->setMovable(false);
    overviewBar_->setFloatable(false);
    overviewBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    insertToolBar(bar_, overviewBar_);
    overviewBar_->show();
    connect(page, &QWidget::windowTitleChanged, this, [this, page](const QString& subtitle) {
        // A page being replaced lives on until the event loop deletes it; the comparison ignores a
        // late title from it.
        if (content_ == page) showSubtitle(subtitle);
    });
    // Set directly because content_ does not point to this page until the maker has returned, so
    // the handler above would ignore a title sent earlier.
    showSubtitle(page->subtitle());
    return page;
}

QWidget* MainWindow::makeActivity() { return new ActivityView(*monitor_, activity_, this); }

QWidget* MainWindow::makePower() {
    const auto& snapshot = monitor_->snapshot();
    // False until a snapshot with sensor data exists. The value is taken once, when the page is
    // built.
    return new PowerHistoryView(snapshot && snapshot->sensors && snapshot->sensors->ups, this);
}

QWidget* MainWindow::makeQueue() { return new QueueView(*monitor_, std::nullopt, this); }
QWidget* MainWindow::makeNetTrail() { return new NetTrailView(monitor_->netTrail(), {}, this); }
// The tool sections' models are made on their first visit and kept with the window, so a
// measured list, a selection or a finished run is still there when the owner comes back.
QWidget* MainWindow::makeCleanup() {
    // Taken before the model is made, since afterwards cleanup_ no longer tells a first visit from
    // a later one. On a return without a finished cleanup the measured list is left alone.
    const bool first = !cleanup_;
    if (first) cleanup_ = new CleanupModel({}, this);
    auto* section = new CleanupSection(*cleanup_, *monitor_, [this] { select(MainSection::overview); }, this);
    // Measured on the first visit, and again on a visit after a finished cleanup.
    if (first || cleanup_->result()) {
        cleanup_->setSuggestion(std::nullopt);
        cleanup_->measure();
    }
    return section;
}

QWidget* MainWindow::makeDisk() {
    auto* view = new DiskUsageView(*disk_, [this] { select(MainSection::overview); }, this);
    // The first visit selects even without a volume, and later visits only when showDisk has left
    // one. The exchange empties diskVolume_, so the same request is not applied again on the next
    // visit.
    if (!diskEntered_ || diskVolume_) disk_->select(std::exchange(diskVolume_, std::nullopt));
    diskEntered_ = true;
    return view;
}

QWidget* MainWindow::makeMove() {
    const bool first = !move_;
    // The options come from the model behind the separate move window, so the section starts from
    // the same settings as that window.
    if (first) move_ = new MoveModel(monitor_->moveWindow().model().options(), this);
    QWidget* section = makeMoveSection(*move_, [this] { select(MainSection::overview); }, this);
    if (first) move_->refresh();
    return section;
}

QWidget* MainWindow::makeUpdates() {
    if (!updates_) {
        updates_ = new UpdatesModel(monitor_->selfUpdater(), {}, this);
        // Connected once, together with the model, so repeated visits do not add further calls to
        // refreshBadges.
        connect(updates_, &UpdatesModel::changed, this, [this] { refreshBadges(); });
    }
    auto* view = new UpdatesView(*updates_, [this] { select(MainSection::overview); }, this);
    // The report stays between visits; the first visit checks.
    if (!updates_->report()) updates_->check();
    return view;
}

QWidget* MainWindow::makeUninstall() {
    const bool first = !uninstall_;
    if (first) uninstall_ = new UninstallModel({}, this);
    auto* section = new UninstallSection(*uninstall_, [this] { select(MainSection::overview); }, this);
    // begin() runs on the first visit alone; a later visit builds a new view on the same model and
    // so finds the earlier selection or result.
    if (first) uninstall_->begin(std::nullopt, std::nullopt, false);
    return section;
}

QWidget* MainWindow::makeTerminal() { return new TerminalHubView(TerminalServices::shared(), QuilloModel::shared(), this); }

// The paired Macs' links are up while the section is on screen.
QWidget* MainWindow::makeMacs() { return new MyMacsView(*monitor_, macs_ ? *macs_ : MyMacs::shared(), {}, this); }

QWidget* MainWindow::makeAccess() {
    RemoteAccessView::Options options;
    options.tool = monitor_->embeddedCLI();
    options.watchers = [] { return Watchdog().watchers(); };
    // The factory takes its own copy of the tool, because options is moved into the view and this
    // function has returned by the time the view may call it.
    options.connector = [tool = options.tool](QWidget* parent) {
        ClaudeRemoteSection::Options connector;
        connector.tool = tool;
        return new ClaudeRemoteSection(std::move(connector), parent);
    };
    return new RemoteAccessView(std::move(options), this);
}

void MainWindow::openModule(MonitorModule module) {
    // Set before select, since makeOverview reads it while building the page. If the overview is
    // already showing, no page is built, so the request goes to the existing one.
    open_ = OverviewOpen{module};
    if (section_ != MainSection::overview) select(MainSection::overview);
    else if (auto* page = dynamic_cast<MonitorPage*>(content_)) page->request(open_);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Catches what showSection could not know: a page chosen while the window was hidden begins to
    // be watched here.
    if (monitor_) monitor_->setWatching(section_ == MainSection::overview);
}

// Watching stops whichever section is showing, so a hidden window does not keep the monitor
// watched.
void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (monitor_) monitor_->setWatching(false);
}

// Closing ends the window and its sections' models; the next show builds them anew.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Written before the base class handles the event, while the window still has the size and
    // place the owner gave it.
    saveFrame();
    QMainWindow::closeEvent(event);
}
