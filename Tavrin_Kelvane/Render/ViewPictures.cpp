/*
 * Builds a view on the spot, hands it to the run's renderPNG with the sizing it needs, and lets it
 * go on return. Views over live data read the run's monitor, so the monitor's state at the time of
 * the call decides what is drawn. The monitor card goes through the padded shape; the others
 * render directly. The bool results pass on what renderPNG reports, or false when there is nothing
 * to draw.
 */
#include "Tavrin_Kelvane/Render/ViewPictures.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/FramedModuleCard.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Render/PaddedFrame.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPaneView.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionView.hpp"

#include <QVBoxLayout>


namespace Render {

namespace viewPictures {
namespace {

constexpr int cardPadding = 16;
// The whole picture's width, padding included: 340 - 2 * 16 leaves 308 for the card.
constexpr int cardWidth = 340;

}  // namespace
}  // namespace viewPictures

bool drawMenu(RenderRun& run, MenuPage page, const std::string& file) {
    MenuView::Options options;
    options.page = page;
    options.actions = PopoverActions{};  // its buttons lead nowhere
    MenuView view(run.monitor(), std::move(options));
    return run.renderPNG(view, file);
}

bool drawSettingsPane(RenderRun& run, SettingsPane pane, const std::string& file) {
    SettingsPaneView view(pane, run.monitor());
    // As high as its wrapped lines need at its fixed width.
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    // Takes the width the pane gave itself when built; the 0 is filled in by heightForWidth.
    shaping.size = QSize(view.width(), 0);
    return run.renderPNG(view, file, shaping);
}

bool drawPadded(RenderRun& run, std::unique_ptr<QWidget> view, int padding, int width, const std::string& file) {
    PaddedFrame frame(padding);
    // release() gives up ownership here, so from this call on the frame answers for the view.
    frame.add(view.release());
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(width, 0);
    return run.renderPNG(frame, file, shaping);
}

void drawInFrame(RenderRun& run, QWidget* view, int width, Qt::Alignment alignment, const std::string& file) {
    QWidget frame;
    auto* stack = new QVBoxLayout(&frame);
    stack->setContentsMargins(0, 0, 0, 0);
    // The layout makes the frame the view's parent, so the caller must not delete the view or use
    // it afterwards.
    stack->addWidget(view, 0, alignment);
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(width, 0);
    run.renderPNG(frame, file, shaping);
}

bool drawMonitorCard(RenderRun& run, MonitorModule module, const std::string& file) {
    Monitor& monitor = run.monitor();
    // A card needs a sample to present; before the first one no file is written.
    if (!monitor.snapshot()) return false;
    auto card = std::make_unique<FramedModuleCard>(module, monitor);
    card->present(*monitor.snapshot(), monitor.history());
    return drawPadded(run, std::move(card), viewPictures::cardPadding, viewPictures::cardWidth, file);
}

bool drawSuggestionPanel(RenderRun& run, const std::string& file) {
    Monitor& monitor = run.monitor();
    // The lambdas name reference return types because deduced ones would return copies, and the
    // view is to read the monitor's own objects.
    SuggestionView view(SuggestionView::Source{
        [&monitor]() -> QuitSuggestions& { return monitor.suggestions(); },
        [&monitor]() -> const std::optional<VantorSnapshot>& { return monitor.snapshot(); }});
    view.rebuild();
    return run.renderPNG(view, file);
}

}  // namespace Render
