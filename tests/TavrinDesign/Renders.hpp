// Offscreen renders of components, and probes of their pixels.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace TavrinDesignTest {

// How the tests picture a widget, with the documentation's capture: at `size` (none: as
// it is laid out now), no margin, over its own window colour, once the events are done.
inline TavrinDesign::CaptureOptions testCapture(const QWidget& widget, QSize size = {}) {
    TavrinDesign::CaptureOptions options;
    options.appearance = TavrinDesign::appearanceOf(widget.palette());
    options.background = widget.palette().color(QPalette::Window);
    options.verticalMargin = 0;
    options.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    options.size = size.isEmpty() ? widget.size() : size;
    return options;
}

// A window not shown yet is shown off screen for the picture, with its own palette, and
// hidden again.
inline QImage picture(QWidget& widget, const TavrinDesign::CaptureOptions& options) {
    const bool showHere = widget.isWindow() && !widget.isVisible();
    if (showHere) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.resize(options.size);
        widget.show();
    }
    QImage image = TavrinDesign::OffscreenCapture::capture(widget, options);
    if (showHere) widget.hide();
    return image;
}
inline QImage picture(QWidget& widget, QSize size = {}) { return picture(widget, testCapture(widget, size)); }

inline bool savePicture(QWidget& widget, const QString& file, QSize size = {}) {
    return TavrinDesign::OffscreenCapture::write(picture(widget, size), file.toStdString());
}

// At twice its size, as a dense screen shows it.
inline bool saveDensePicture(QWidget& widget, const QString& file) {
    TavrinDesign::CaptureOptions options = testCapture(widget);
    options.scale = 2;
    return TavrinDesign::OffscreenCapture::write(picture(widget, options), file.toStdString());
}

// The widget painted at the given size into an image of one pixel per drawing unit.
inline QImage render(QWidget& widget, QSize size) {
    return picture(widget, size).convertToFormat(QImage::Format_ARGB32);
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
