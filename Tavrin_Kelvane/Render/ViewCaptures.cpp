/*
 * Lays a view in a temporary frame without margins and captures that frame at a fixed width, its
 * height following from the layout.
 */
#include "Tavrin_Kelvane/Render/ViewCaptures.hpp"

#include "Tavrin_Kelvane/Render/RenderRun.hpp"

#include <QVBoxLayout>
#include <QWidget>

namespace Render {

void drawInFrame(RenderRun& run, QWidget* view, int width, Qt::Alignment alignment, const std::string& file) {
    QWidget frame;
    auto* stack = new QVBoxLayout(&frame);
    stack->setContentsMargins(0, 0, 0, 0);
    // Reparents the view to the frame, so it must be on the heap and is gone once this returns.
    stack->addWidget(view, 0, alignment);
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(width, 0);
    run.renderPNG(frame, file, shaping);
}

}  // namespace Render
