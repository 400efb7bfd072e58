// The fan controls in eight scenarios, each as the popover's fan section, as the monitor
// window's fans card at two widths and as the fans pane of the settings; then the general
// pane with the helper ready. The scenarios are shown on the monitor's own fan controller
// turned demo instance, over two demo fans: nothing reaches the helper.

#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/Fans/FansPane.hpp"
#include "Tavrin_Kelvane/Fans/HelperGroup.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/FramedModuleCard.hpp"
#include "Tavrin_Kelvane/Render/AtWidth.hpp"
#include "Tavrin_Kelvane/Render/DemoRecords.hpp"
#include "Tavrin_Kelvane/Render/FanScenarios.hpp"
#include "Tavrin_Kelvane/Render/PaddedFrame.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Settings/GeneralPane.hpp"
#include "Tavrin_Kelvane/System/SystemSection.hpp"

#include <string>

namespace Render::FanPagesFile {
namespace {

constexpr const char* helperReadyPage = "settings-general-helper-ready.png";
constexpr int sectionWidth = 360;
constexpr int sectionPadding = 14;
constexpr int cardPadding = 16;
constexpr int cardWidth = 340;
constexpr int narrowCardWidth = 302;

// The scenario on show and its sensor report: the snapshot's, with the fans shown.
struct FanStage {
    const FanScenario* scenario = nullptr;
    SensorReport sensors;
};

FanStage& stageScenario(RenderRun& run, const FanScenario& scenario) {
    FanStage& stage = run.keep<FanStage>("fans");
    if (stage.scenario == &scenario) return stage;
    FanController& fans = run.monitor().fans();
    fans.preview(previewOf(scenario, Clock::now()));
    // Fans in force are shown driven by hand at the forced speed.
    const std::vector<FanInfo> shown =
        fans.effectivePreset() != FanPreset::automatic ? demoForcedFans(demoFans()) : demoFans();
    stage.sensors = *run.monitor().snapshot()->sensors;
    stage.sensors.fans = shown;
    stage.sensors.hasFans = true;
    fans.update(shown, scenario.cpuCelsius());
    stage.scenario = &scenario;
    return stage;
}

void drawSection(RenderRun& run, const FanStage& stage, const std::string& file) {
    PaddedFrame frame(sectionPadding);
    auto* section = new SystemSection(run.monitor().fans(), {.titled = true, .onlyFans = true});
    section->setReadings(stage.sensors, std::nullopt);
    section->setFixedWidth(sectionWidth);
    frame.add(section);
    run.renderPNG(frame, file);
}

void drawCard(RenderRun& run, const FanStage& stage, int width, const std::string& file) {
    Monitor& monitor = run.monitor();
    VantorSnapshot snapshot = *monitor.snapshot();
    snapshot.sensors = stage.sensors;
    PaddedFrame frame(cardPadding);
    auto* card = new FramedModuleCard(MonitorModule::fans, monitor);
    frame.add(card);
    card->present(snapshot, monitor.history());
    run.renderPNG(frame, file, atWidth(frame, width));
}

// A pane's column at its width, as high as its views want there.
void drawPane(RenderRun& run, PaneColumn& column, const std::string& file) {
    run.renderPNG(column, file, atWidth(column, column.minimumWidth()));
}

void drawFansPane(RenderRun& run, const std::string& file) {
    PaneColumn column;
    column.add(new FansPane(run.monitor().fans()));
    drawPane(run, column, file);
}

// The general pane once the helper is ready and the fans are left to the system.
void drawHelperReady(RenderRun& run) {
    FanController& fans = run.monitor().fans();
    FanController::Preview ready;
    ready.helper = {FanController::HelperState::Kind::ready, {}};
    fans.preview(ready);
    PaneColumn column;
    column.add(new GeneralPane(run.monitor()));
    column.add(new HelperGroup(fans));
    drawPane(run, column, helperReadyPage);
}

}  // namespace
}  // namespace Render::FanPagesFile

namespace Render {

Outcome fanPages(RenderRun& run, std::string_view file) {
    using namespace FanPagesFile;
    const std::optional<FanPage> page = fanPage(file);
    if (!page && file != helperReadyPage) return Outcome::notBuilt;
    // Fans are shown only over a reading of this machine's sensors.
    const std::optional<VantorSnapshot>& snapshot = run.monitor().snapshot();
    if (!snapshot || !snapshot->sensors) return Outcome::skipped;
    if (!page) {
        run.drop("fans");
        drawHelperReady(run);
        return Outcome::drawn;
    }
    const FanStage& stage = stageScenario(run, *page->scenario);
    const std::string name(file);
    switch (page->picture) {
    case FanPicture::popover: drawSection(run, stage, name); break;
    case FanPicture::card: drawCard(run, stage, cardWidth, name); break;
    case FanPicture::narrowCard: drawCard(run, stage, narrowCardWidth, name); break;
    case FanPicture::pane: drawFansPane(run, name); break;
    }
    return Outcome::drawn;
}

}  // namespace Render
