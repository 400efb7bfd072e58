#pragma once
// A widget's last drawing kept as a pixmap at the screen's pixel ratio. A window that is
// shown again repaints every widget in it; with the drawing kept, that repaint is one copy.
// The drawing is made again when the widget's size, pixel ratio, palette or direction
// changed, or when its owner says that what it shows changed.

#include <QPixmap>

#include <cstddef>
#include <functional>

class QPainter;
class QWidget;

namespace TavrinDesign {

// Mixes `value` into the running sum `seed` of what a widget shows.
void mixContent(std::size_t& seed, std::size_t value);

class PaintCache {
public:
    // What the widget shows changed: the next paint draws it again (into the same pixels
    // when the size stayed).
    void invalidate() { stale_ = true; }

    // Paints `widget` from the kept drawing, drawing it with `draw` first when needed.
    // `draw` paints into a transparent surface the widget's size, in its coordinates.
    void paint(QWidget& widget, const std::function<void(QPainter&)>& draw);
    // The same for a widget that sums up what it shows in `content`: a different sum than
    // the last paint's draws it again.
    void paint(QWidget& widget, std::size_t content, const std::function<void(QPainter&)>& draw);

private:
    QPixmap pixmap_;
    bool stale_ = true;
    std::size_t content_ = 0;
    qint64 paletteKey_ = 0;
    int direction_ = 0;
};

}  // namespace TavrinDesign
