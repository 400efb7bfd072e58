#pragma once
// A view drawn as a window of its own keeps its layout's minimum to itself: the offscreen
// platform cannot take a window's size hints and says so on standard error each time the
// layout would hand them on.

#include <QLayout>
#include <QWidget>

namespace Render {

inline void keepSizeHintsInside(QWidget& view) {
    if (QLayout* layout = view.layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
}

}  // namespace Render
