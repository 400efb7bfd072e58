// The runner list of the AI settings in three states, the popover with the health section
// and the queue, the force-quit alert, the popover's pages, the apps sorted privately, the
// VPN section and the suggestion panel. The pictures come in three parts of the run: the
// runner and popover pages first, the private apps and the VPN after the windows' pages
// (the run's 20 samples are taken there), the panel after the monitor's pages.
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Render/DemoTickets.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/RunnerDemo.hpp"
#include "Tavrin_Kelvane/Render/VPNDemo.hpp"
#include "Tavrin_Kelvane/Render/ViewPictures.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"
#include "Tavrin_Kelvane/VPN/VPNSection.hpp"
#include "Tavrin_Kelvane/Windows/ForceQuitAlert.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"

#include <QLayout>

namespace Render {

namespace runnerPagesFile {
namespace {

constexpr int renderSamples = 20;
constexpr int vpnPadding = 16;
constexpr int vpnWidth = 320;

// A page was drawn once captured; whether its file could be written is the run's to see.
Outcome captured(bool) { return Outcome::drawn; }

Outcome runnerList(RenderRun& run, RunnersSettingsView::Demo demo, const std::string& file) {
    RunnersSettingsView::demo = std::move(demo);
    return captured(drawSettingsPane(run, SettingsPane::ai, file));
}

// The health assessed as if two processes hung, over the demonstration queue; the
// snapshot and the queue go back afterwards.
Outcome healthAndQueue(RenderRun& run, const std::string& file) {
    Monitor& monitor = run.monitor();
    const std::optional<VantorSnapshot> saved = monitor.snapshot();
    monitor.reassessHealthForRender();
    monitor.showJobQueue(demoQueueTickets(run.reference()));
    drawMenu(run, MenuPage::load, file);
    monitor.showJobQueue({});
    if (saved) monitor.publishSnapshotForRender(*saved);
    return Outcome::drawn;
}

Outcome forceQuit(RenderRun& run, const std::string& file) {
    std::unique_ptr<ForceQuitAlert> alert = forceQuitAlert("Safari");
    // A message box settles its size as it is shown: shown off screen, it lays itself out
    // (with the run's colours, which the capture gives only a window it shows itself).
    alert->setPalette(TavrinDesign::paletteOf(run.appearance()));
    alert->setAttribute(Qt::WA_DontShowOnScreen);
    alert->show();
    if (QLayout* layout = alert->layout()) layout->activate();
    TavrinDesign::OffscreenCapture::settle(0);
    const bool written = run.renderWindowPNG(*alert, file);
    alert->hide();
    return captured(written);
}

Outcome privateApps(RenderRun& run, const std::string& file) {
    // The run's samples, then the load trace rebuilt over the last of them.
    run.sample(renderSamples);
    run.stage("appSort", std::string("private"));
    drawMenu(run, MenuPage::apps, file);
    run.stage("appSort", std::string("impact"));
    return Outcome::drawn;
}

Outcome vpn(RenderRun& run, const std::string& file) {
    VPNController& vpn = run.monitor().vpn();
    const Date now = Clock::now();
    vpn.setPreview(VPNDemo::up(now), VPNDemo::drops(now));
    return captured(drawPadded(run, std::make_unique<VPNSection>(vpn), vpnPadding, vpnWidth, file));
}

Outcome panel(RenderRun& run, const std::string& file) {
    run.monitor().demoSuggestion();
    return captured(drawSuggestionPanel(run, file));
}

}  // namespace
}  // namespace runnerPagesFile

Outcome runnerPages(RenderRun& run, std::string_view page) {
    using namespace runnerPagesFile;
    const std::string file(page);
    if (file == "settings-ai-runners-off.png") {
        // The runner list reads the demonstration only while it is set.
        run.atEnd([] { RunnersSettingsView::demo.reset(); });
        return runnerList(run, RunnerDemo::off(), file);
    }
    if (file == "settings-ai-runners.png") return runnerList(run, RunnerDemo::lending(run.reference()), file);
    if (file == "settings-ai-runners-none.png") {
        const Outcome outcome = runnerList(run, RunnerDemo::none(), file);
        RunnersSettingsView::demo.reset();
        return outcome;
    }
    if (file == "menu-health-queue.png") return healthAndQueue(run, file);
    if (file == "force-quit.png") return forceQuit(run, file);
    if (file == "menu-system.png") return captured(drawMenu(run, MenuPage::system, file));
    if (file == "menu-apps.png") return captured(drawMenu(run, MenuPage::apps, file));
    if (file == "menu-apps-private.png") return privateApps(run, file);
    if (file == "vpn.png") return vpn(run, file);
    if (file == "panel.png") return panel(run, file);
    return Outcome::notBuilt;
}

}  // namespace Render
