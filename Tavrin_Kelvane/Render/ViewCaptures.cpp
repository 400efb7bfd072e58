#include "Tavrin_Kelvane/Render/ViewCaptures.hpp"

#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPaneView.hpp"

#include <QVBoxLayout>
#include <QWidget>

namespace Render {

void drawMenu(RenderRun& run, MenuPage page, const std::string& file) {
    MenuView::Options options;
    options.page = page;
    options.actions = PopoverActions{};
    MenuView view(run.monitor(), std::move(options));
    run.renderPNG(view, file);
}

void drawSettingsPane(RenderRun& run, SettingsPane pane, const std::string& file) {
    SettingsPaneView view(pane, run.monitor());
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(view.minimumWidth(), 0);
    run.renderPNG(view, file, shaping);
}

void drawInFrame(RenderRun& run, QWidget* view, int width, Qt::Alignment alignment, const std::string& file) {
    QWidget frame;
    auto* stack = new QVBoxLayout(&frame);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(view, 0, alignment);
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(width, 0);
    run.renderPNG(frame, file, shaping);
}

}  // namespace Render
