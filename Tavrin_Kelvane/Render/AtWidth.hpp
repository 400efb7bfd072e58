#pragma once
// The sizing of a picture of a view at a given width, as high as the view wants there.
// The width is fixed on the view before it becomes a window, so the capture's own fixing
// of it later changes nothing the window system would have to be told.

#include "TavrinDesign/OffscreenCapture.hpp"

#include <QWidget>

namespace Render {

inline TavrinDesign::CaptureOptions atWidth(QWidget& view, int width) {
    view.setFixedWidth(width);
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(width, 0);
    return shaping;
}

}  // namespace Render
