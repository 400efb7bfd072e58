// Offscreen renders of components, and probes of their pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

namespace TavrinDesignTest {

// The widget painted at the given size into an image of one pixel per drawing unit.
inline QImage render(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    widget.hide();
    return image;
}

inline bool sameColour(QColor a, QColor b, int tolerance = 1) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct InkSpan {
    int left = -1;
    int right = -1;
    [[nodiscard]] bool empty() const { return left < 0; }
};

// The leftmost and rightmost columns in rows [top, bottom) with a pixel that `ink` accepts.
inline InkSpan inkSpan(const QImage& image, int top, int bottom, const std::function<bool(QColor)>& ink) {
    InkSpan span;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!ink(image.pixelColor(x, y))) continue;
            if (span.left < 0 || x < span.left) span.left = x;
            span.right = std::max(span.right, x);
        }
    }
    return span;
}

}  // namespace TavrinDesignTest
