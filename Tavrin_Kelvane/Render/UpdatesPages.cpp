// The update and companion-module pictures: the updates window after a check (or, for a
// run without the network, over the demonstration report), the modules in three states,
// the updates window with a TestFlight beta, and the popover offering the product's own
// update. Modules are never launched, connected or asked: their states are placed.

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Modules/ModulesView.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/PopoverKeys.hpp"
#include "Tavrin_Kelvane/Render/QuietWindow.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/UpdatePicks.hpp"
#include "Tavrin_Kelvane/Render/UpdatesDemo.hpp"
#include "Tavrin_Kelvane/Render/UpdatesSegment.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"


#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Render {

namespace {

constexpr double checkPoll = 0.2;

// Exactly "1": no live check, the demonstration report instead.
bool offline() {
    // getenv gives null for an unset variable and a string_view must not be built from null, so
    // the pointer is tested first. Values such as "true" or an empty string still mean a live
    // check.
    const char* value = std::getenv("TAVRIN_RENDER_OFFLINE");
    return value && std::string_view(value) == "1";
}

// The segment stays under its key from page to page until productUpdatePage drops it; asking again
// after that starts a fresh one.
UpdatesSegment& segment(RenderRun& run) { return run.keep<UpdatesSegment>(UpdatesSegment::key); }

UpdatesModel& updatesModel(RenderRun& run) {
    UpdatesSegment& kept = segment(run);
    // Made on first use from the check held at that moment, so a check set later has no effect on
    // a model that already exists.
    if (!kept.model) kept.model = std::make_unique<UpdatesModel>(run.monitor().selfUpdater(), kept.check);
    return *kept.model;
}

// Returns when the check ends or the time runs out, without saying which; the caller then draws
// whatever report the model has.
void waitForCheck(RenderRun& run, const UpdatesModel& model, double seconds) {
    run.waitWhile([&] { return model.checking(); }, seconds, checkPoll);
}

Outcome drawUpdates(RenderRun& run, UpdatesModel& model, const std::string& file) {
    UpdatesView view(model, [] {});
    keepSizeHintsInside(view);
    run.renderPNG(view, file);
    return Outcome::drawn;
}

Outcome updatesPage(RenderRun& run) {
    UpdatesModel& model = updatesModel(run);
    const bool withoutNetwork = offline();
    if (!withoutNetwork) {
        model.check();
        waitForCheck(run, model, segment(run).checkSeconds);
    }
    if (model.report()) {
        // The model's report is copied, edited and placed back through preview, so the view never
        // reads a half-edited one. With no report the step is skipped and the page is still drawn.
        AppUpdates::Report report = *model.report();
        removingOwnName(report.failed);
        model.preview(std::move(report));
    }
    // Comes last so that the demonstration report replaces any report already in the model. If it
    // can't be decoded, the model stays as it was.
    if (withoutNetwork)
        if (std::optional<AppUpdates::Report> demo = decodeReport(offlineReportJson)) model.preview(std::move(*demo));
    return drawUpdates(run, model, "updates.png");
}

Outcome modulesPage(RenderRun& run, std::string_view file) {
    ModulesModel& modules = segment(run).modules ? *segment(run).modules : ModulesModel::shared();
    const std::string& host = SelfUpdate::Settings::builtIn().updateHost;
    // An empty host is replaced by a phrase, so the scene's text has something to name.
    ModulesScene scene = modulesScene(file, host.empty() ? std::string("сайтом Tavrin Kelvane") : host);
    modules.preview(std::move(scene.states), scene.notice);
    {
        // The view lives in its own block so that it is gone before the model is emptied below.
        ModulesView view(modules);
        keepSizeHintsInside(view);
        TavrinDesign::CaptureOptions shaping;
        shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
        // The height of 0 is only a placeholder: heightForWidth works it out from the width.
        shaping.size = QSize(ModulesView::width, 0);
        run.renderPNG(view, std::string(file), shaping);
    }
    // The last of them: the model stays in preview, with nothing to show.
    if (file == "modules-error.png") modules.preview({}, false);
    return Outcome::drawn;
}

Outcome testFlightPage(RenderRun& run) {
    std::optional<AppUpdates::Report> report = decodeReport(testFlightReportJson);
    // Leaves before the model is touched, so a report that can't be decoded writes no picture.
    if (!report) return Outcome::skipped;
    UpdatesModel& model = updatesModel(run);
    // Replaces whatever updates.png left in the shared model, so this picture comes out the same
    // whether or not that page ran first.
    model.preview(std::move(*report));
    return drawUpdates(run, model, "updates-testflight.png");
}

Outcome productUpdatePage(RenderRun& run) {
    // Placed in the monitor's own updater before the popover is built over that monitor.
    run.monitor().selfUpdater().preview(demoRelease());
    {
        MenuView::Options options;
        options.page = MenuPage::load;
        options.actions = PopoverActions{};
        MenuView view(run.monitor(), options);
        keepSizeHintsInside(view);
        run.renderPNG(view, "menu-update.png");
    }
    putBackPopoverKeys(run);
    // Frees the shared updates model, so this page belongs after the other pages that use the
    // segment.
    run.drop(UpdatesSegment::key);
    return Outcome::drawn;
}

}  // namespace

Outcome updatesPages(RenderRun& run, std::string_view file) {
    if (file == "updates.png") return updatesPage(run);
    if (file == "modules.png" || file == "modules-connected.png" || file == "modules-error.png")
        return modulesPage(run, file);
    if (file == "updates-testflight.png") return testFlightPage(run);
    if (file == "menu-update.png") return productUpdatePage(run);
    // A name outside this group is a caller's mistake and throws, unlike a page that returns
    // Outcome::skipped.
    throw std::invalid_argument("no update page " + std::string(file));
}

}  // namespace Render
