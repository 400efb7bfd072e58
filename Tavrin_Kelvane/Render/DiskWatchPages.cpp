// Drive wear, a UPS on mains and on battery, and a busy simulator: the popover, the
// notifications settings, the monitor's cards, the paired-Mac page and the suggestion
// panel over a copy of the run's snapshot, staged in three steps. The snapshot found goes
// back after the last picture; without a sensor report none of them is drawn.
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/Macs/MacDetail.hpp"
#include "Tavrin_Kelvane/Monitor/DemoSuggestion.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Render/DiskWatchDemo.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/ViewPictures.hpp"
#include "TermCore/Status/RemoteStatusBuilder.hpp"

#include <array>

namespace Render {

namespace diskWatchPagesFile {
namespace {

// Key under which the shared state is kept from the first page to the last.
constexpr const char* keptState = "diskWatch";
constexpr const char* lastPage = "monitor-disk-verdicts.png";
const QSize macDetailSize(620, 520);

enum class Shape { menuLoad, menuSystem, menuApps, notifications, powerCard, diskCard, macDetail, panel };

struct DiskPage {
    const char* file;
    int stage;
    Shape shape;
};

// Sorted by stage, as stages are built forward only: after a stage 2 page, a stage 1 page would
// still show stage 2. The page named by lastPage stands at the end because drawing it ends the
// shared state.
constexpr std::array watchPages{
    DiskPage{"menu-disk-watch.png", 1, Shape::menuLoad},
    DiskPage{"menu-system-ups.png", 1, Shape::menuSystem},
    DiskPage{"menu-apps-simulator.png", 1, Shape::menuApps},
    DiskPage{"settings-notifications-ups.png", 1, Shape::notifications},
    DiskPage{"monitor-power-ups.png", 1, Shape::powerCard},
    DiskPage{"mymacs-simulator.png", 1, Shape::macDetail},
    DiskPage{"panel-simulator.png", 1, Shape::panel},
    DiskPage{"menu-disk-fail.png", 2, Shape::menuLoad},
    DiskPage{"menu-system-ups-battery.png", 2, Shape::menuSystem},
    DiskPage{"monitor-power-ups-battery.png", 2, Shape::powerCard},
    DiskPage{"monitor-disk-fail.png", 2, Shape::diskCard},
    DiskPage{"menu-disk-two.png", 3, Shape::menuLoad},
    DiskPage{lastPage, 3, Shape::diskCard},
};

// What the pages share: the snapshot found before the first, the stage shown now.
struct State {
    // Separate from `found`, so that a missing sensor report is looked for once and not on each
    // page.
    bool begun = false;
    std::optional<VantorSnapshot> found;  // absent: the pages are not drawn
    VantorSnapshot working;
    int stage = 0;
};

void begin(State& state, Monitor& monitor) {
    state.begun = true;
    // Copied into the state before anything is published, as the first stage takes the place of
    // the monitor's own snapshot.
    const std::optional<VantorSnapshot>& snapshot = monitor.snapshot();
    if (!snapshot || !snapshot->sensors) return;
    state.found = snapshot;
}

void showStage(State& state, Monitor& monitor, int stage) {
    // Builds each stage in between from the one before. If a stage 3 page comes first, the loop
    // runs for 1, 2 and 3, so its UPS is on battery as in stage 2.
    while (state.stage < stage) {
        ++state.stage;
        // The chain starts from the snapshot found, which itself stays unchanged to be put back at
        // the end.
        state.working = state.stage == 1 ? DiskWatchDemo::firstStage(*state.found)
                                         : DiskWatchDemo::nextStage(std::move(state.working), state.stage);
    }
    // The menu, settings and card drawings are not handed the snapshot, so it has to reach them
    // through the monitor.
    monitor.publishSnapshotForRender(state.working);
}

void drawMacDetail(RenderRun& run, const VantorSnapshot& working, const std::string& file) {
    MacDetail::Options options;
    // This page gets the staged snapshot directly, turned into a status under the name of another
    // Mac.
    options.status = RemoteBuilders::status(working, "Mac mini", Clock::now());
    options.subtitle = "в этой сети";
    options.quit = [](const RemoteApp&, bool) {};
    options.stop = [](const RemoteTask&) {};
    MacDetail detail(std::move(options));
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    shaping.size = macDetailSize;
    run.renderPNG(detail, file, shaping);
}

void drawPanel(RenderRun& run, const std::string& file) {
    QuitSuggestions& suggestions = run.monitor().suggestions();
    // Puts the suggestion up for this one picture and clears it afterwards, so later pictures do
    // not show it.
    suggestions.preview(makeDemoSuggestion({DiskWatchDemo::simulatorApp()}));
    drawSuggestionPanel(run, file);
    suggestions.preview(std::nullopt);
}

void draw(RenderRun& run, const State& state, const DiskPage& page) {
    const std::string file = page.file;
    switch (page.shape) {
    case Shape::menuLoad: drawMenu(run, MenuPage::load, file); break;
    case Shape::menuSystem: drawMenu(run, MenuPage::system, file); break;
    case Shape::menuApps: drawMenu(run, MenuPage::apps, file); break;
    case Shape::notifications: drawSettingsPane(run, SettingsPane::notifications, file); break;
    case Shape::powerCard: drawMonitorCard(run, MonitorModule::power, file); break;
    case Shape::diskCard: drawMonitorCard(run, MonitorModule::disk, file); break;
    case Shape::macDetail: drawMacDetail(run, state.working, file); break;
    case Shape::panel: drawPanel(run, file); break;
    }
}

}  // namespace
}  // namespace diskWatchPagesFile

Outcome diskWatchPages(RenderRun& run, std::string_view file) {
    using namespace diskWatchPagesFile;
    // An unknown name leaves before the monitor and the kept state are touched.
    const auto page = std::ranges::find_if(watchPages, [file](const DiskPage& p) { return file == p.file; });
    if (page == watchPages.end()) return Outcome::notBuilt;
    Monitor& monitor = run.monitor();
    State& state = run.keep<State>(keptState);
    if (!state.begun) begin(state, monitor);
    const bool last = file == lastPage;
    // No snapshot or no sensor report was found: the page is skipped, but the last one still drops
    // the state, so a later round of pages looks again.
    if (!state.found) {
        if (last) run.drop(keptState);
        return Outcome::skipped;
    }
    showStage(state, monitor, page->stage);
    draw(run, state, *page);
    if (last) {
        // Published before the drop, since the snapshot lives in the state being dropped.
        monitor.publishSnapshotForRender(*state.found);
        run.drop(keptState);
    }
    return Outcome::drawn;
}

}  // namespace Render
