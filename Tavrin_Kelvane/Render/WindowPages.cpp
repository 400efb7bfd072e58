// The settings window on four of its panes and the main window with its title strip and
// toolbar, then the main window's content alone on its sections, the activity and terminal
// sections on their own, the command palette and the three steps of the first-run tour.
// Every window here is the run's own: none is the application's shared one, none starts
// sampling, a paired Mac's link, a listener or the terminal host; the overview's pictures take
// one sample of their own when the shown one is older than the application's interval.

#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/ActionLog/ActivityView.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSidebar.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Render/DemoActions.hpp"
#include "Tavrin_Kelvane/Render/DemoMacs.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalHubView.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/Tour/FirstRunTour.hpp"

#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>

namespace Render {

namespace {

using Sizing = TavrinDesign::CaptureOptions::Sizing;

constexpr const char* settingsKey = "settingsPane";
constexpr const char* sectionKey = "mainSection";

// The settings window as the application builds it, kept across its pages. Where the
// application has made no terminal windows, terminal services of the run's own (which
// start no host) give the window its terminal pane.
struct SettingsWindowState {
    std::unique_ptr<TerminalServices> terminals;
    std::unique_ptr<QWidget> window;
    SettingsTabs* tabs = nullptr;
};

struct SettingsPage {
    const char* file;
    SettingsPane pane;
};

constexpr SettingsPage settingsPages[] = {
    {"settings-window-general.png", SettingsPane::general},
    {"settings-window-fans.png", SettingsPane::fans},
    {"settings-window-ai.png", SettingsPane::ai},
    {"settings-window-terminal.png", SettingsPane::terminal},
};

Outcome settingsWindowPage(RenderRun& run, const SettingsPage& page) {
    auto& state = run.keep<SettingsWindowState>("windowPages.settings");
    if (!state.window) {
        // Saved here, put back after the last pane: each selection remembers its pane.
        run.stage(settingsKey, run.defaults().object(settingsKey));
        TerminalServices* terminals = TerminalServices::shared();
        if (!terminals) {
            state.terminals = std::make_unique<TerminalServices>(std::nullopt);
            terminals = state.terminals.get();
        }
        state.window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(state.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Fan control counts as available in these pictures.
        state.tabs = new SettingsTabs(run.monitor(), true, state.window.get(), terminals);
        layout->addWidget(state.tabs);
    }
    state.tabs->select(page.pane);
    run.renderFramedWindowPNG(*state.window, page.file);
    if (&page == &settingsPages[std::size(settingsPages) - 1]) {
        run.drop("windowPages.settings");
        run.restore(settingsKey);
    }
    return Outcome::drawn;
}

// The main window's paired Macs and event log and the framed window, kept from the first
// main-window page to the last tour step (the palette lists that window's commands).
struct MainWindowState {
    std::unique_ptr<MyMacs> macs;
    std::unique_ptr<DemoActionLog> log;
    std::unique_ptr<MainWindow> window;

    ActivityView::Options activity(const RenderRun& run) const {
        ActivityView::Options options;
        options.log = log->file();
        options.now = [at = run.reference()] { return at; };
        return options;
    }
    std::unique_ptr<MainWindow> preview(RenderRun& run) const {
        return MainWindow::preview(run.monitor(), *macs, activity(run));
    }
};

MainWindowState& mainState(RenderRun& run) {
    auto& state = run.keep<MainWindowState>("windowPages.main");
    if (!state.macs) {
        run.stage(sectionKey, run.defaults().object(sectionKey));
        state.macs = demoMacs(run.reference());
        // Beside the run's other places (in a test, the data folder's).
        state.log = std::make_unique<DemoActionLog>(Paths::productPlacesRoot().value_or(Paths::productData()),
                                                    run.reference());
    }
    return state;
}

// Shows `section` and keeps it, as the owner's choice in the sidebar does.
void choose(MainWindow& window, MainSection section) {
    const std::string_view title = MainSections::title(section);
    MainSidebar& sidebar = *window.sidebar();
    sidebar.setCurrentRow(static_cast<int>(
        sidebar.rowTexts().indexOf(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())))));
}

Outcome framedMainWindowPage(RenderRun& run, MainSection section, const std::string& file) {
    // The overview tells how old its sample is: as fresh as the running application's.
    if (section == MainSection::overview) run.freshSample();
    MainWindowState& state = mainState(run);
    if (!state.window) {
        run.stage(sectionKey, std::string(MainSections::raw(MainSection::overview)));
        state.window = state.preview(run);
    }
    if (state.window->section() != section) choose(*state.window, section);
    // The toolbar on top of the content the section pictures draw alone, so the content
    // keeps the same room.
    const QToolBar* toolbar = state.window->findChild<QToolBar*>();
    state.window->resize(MainWindow::width, MainWindow::height + (toolbar ? toolbar->sizeHint().height() : 0));
    run.renderFramedWindowPNG(*state.window, file);
    return Outcome::drawn;
}

struct SectionPage {
    const char* file;
    MainSection section;
    // The network trail's preview mode before drawing: 0 off, 1 learning, 2 on.
    std::optional<int> trail;
};

const SectionPage sectionPages[] = {
    {"main-overview.png", MainSection::overview, std::nullopt},
    {"main-terminal.png", MainSection::terminal, std::nullopt},
    {"main-activity.png", MainSection::activity, std::nullopt},
    {"main-queue.png", MainSection::queue, std::nullopt},
    {"main-nettrail-off.png", MainSection::nettrail, 0},
    {"main-nettrail-learning.png", MainSection::nettrail, 1},
    {"main-nettrail.png", MainSection::nettrail, 2},
    {"main-macs.png", MainSection::macs, std::nullopt},
};

// The window's content alone: a new window at the section, its toolbar hidden.
Outcome sectionPage(RenderRun& run, const SectionPage& page) {
    if (page.section == MainSection::overview) run.freshSample();
    MainWindowState& state = mainState(run);
    if (page.trail) run.monitor().netTrail().preview(*page.trail);
    run.stage(sectionKey, std::string(MainSections::raw(page.section)));
    std::unique_ptr<MainWindow> view = state.preview(run);
    if (auto* toolbar = view->findChild<QToolBar*>()) toolbar->hide();
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = Sizing::exact;
    shaping.size = QSize(MainWindow::width, MainWindow::height);
    run.renderPNG(*view, page.file, shaping);
    return Outcome::drawn;
}

Outcome framedView(RenderRun& run, QWidget& view, const std::string& file) {
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = Sizing::exact;
    shaping.size = QSize(700, 420);
    run.renderPNG(view, file, shaping);
    return Outcome::drawn;
}

Outcome palettePage(RenderRun& run) {
    MainWindowState& state = mainState(run);
    if (!state.window) state.window = state.preview(run);
    PaletteView::Options options = state.window->paletteOptions(false);
    options.run = [](const PaletteCommand&) {};
    options.close = [] {};
    PaletteView palette(std::move(options));
    run.renderPNG(palette, "palette.png");
    return Outcome::drawn;
}

Outcome tourPage(RenderRun& run, int step) {
    FirstRunTour tour(run.monitor(), [] {});
    for (int shown = 1; shown < step; ++shown) tour.nextButton()->click();
    run.renderPNG(tour, "tour-" + std::to_string(step) + ".png");
    if (step == 3) {
        run.drop("windowPages.main");
        run.restore(sectionKey);
    }
    return Outcome::drawn;
}

}  // namespace

Outcome windowPages(RenderRun& run, std::string_view file) {
    for (const SettingsPage& page : settingsPages)
        if (file == page.file) return settingsWindowPage(run, page);
    if (file == "main-window.png") return framedMainWindowPage(run, MainSection::overview, "main-window.png");
    if (file == "main-window-cleanup.png") {
        Outcome drawn = framedMainWindowPage(run, MainSection::cleanup, "main-window-cleanup.png");
        mainState(run).window->hide();
        return drawn;
    }
    for (const SectionPage& page : sectionPages)
        if (file == page.file) return sectionPage(run, page);
    if (file == "activity.png") {
        ActivityView view(run.monitor(), mainState(run).activity(run));
        return framedView(run, view, "activity.png");
    }
    if (file == "terminal-hub.png") {
        TerminalHubView view(TerminalServices::shared(), QuilloModel::shared());
        return framedView(run, view, "terminal-hub.png");
    }
    if (file == "palette.png") return palettePage(run);
    for (int step = 1; step <= 3; ++step)
        if (file == "tour-" + std::to_string(step) + ".png") return tourPage(run, step);
    return Outcome::notBuilt;
}

}  // namespace Render
