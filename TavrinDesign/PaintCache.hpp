#pragma once
// A widget's last drawing kept as a pixmap at the screen's pixel ratio. A window that is
// shown again repaints every widget in it; with the drawing kept, that repaint is one copy.
// The drawing is made again when the widget's size, pixel ratio, palette or direction
// changed, or when its owner says that what it shows changed.

#include <QPixmap>

#include <functional>

class QPainter;
class QWidget;

namespace TavrinDesign {

class PaintCache {
public:
    // What the widget shows changed: the next paint draws it again.
    void invalidate() { pixmap_ = QPixmap(); }

    // Paints `widget` from the kept drawing, drawing it with `draw` first when needed.
    // `draw` paints into a transparent surface the widget's size, in its coordinates.
    void paint(QWidget& widget, const std::function<void(QPainter&)>& draw);

private:
    QPixmap pixmap_;
    qint64 paletteKey_ = 0;
    int direction_ = 0;
};

}  // namespace TavrinDesign
