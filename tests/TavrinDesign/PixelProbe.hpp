#pragma once
// Renders a component under a light or dark palette and checks pixels of the picture.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/AdaptiveColor.hpp"

#include <gtest/gtest.h>

namespace TavrinDesignTest {

inline QImage render(QWidget& widget, TavrinDesign::Appearance appearance, QSize size) {
    widget.setPalette(appearance == TavrinDesign::Appearance::dark ? darkPalette() : lightPalette());
    return render(widget, size);
}

inline const char* nameOf(TavrinDesign::Appearance appearance) {
    return appearance == TavrinDesign::Appearance::dark ? "dark" : "light";
}

// Whether the pixel at (x, y) has the colour, within one step per channel.
inline ::testing::AssertionResult pixelIs(const QImage& image, int x, int y, const QColor& expected) {
    const QColor actual = image.pixelColor(x, y);
    if (sameColour(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

}  // namespace TavrinDesignTest
