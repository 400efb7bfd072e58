#pragma once
// Renders a widget offscreen under a palette and reads pixels of the picture.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace TavrinDesignTest {

inline QImage render(QWidget& widget, const QPalette& palette, QSize size) {
    widget.setPalette(palette);
    widget.resize(size);
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the pixel at (x, y) has the colour, within one step per channel.
inline ::testing::AssertionResult pixelIs(const QImage& image, int x, int y, const QColor& expected) {
    const QColor actual = image.pixelColor(x, y);
    const bool close = std::abs(actual.red() - expected.red()) <= 1 &&
                       std::abs(actual.green() - expected.green()) <= 1 &&
                       std::abs(actual.blue() - expected.blue()) <= 1;
    if (close) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

}  // namespace TavrinDesignTest
