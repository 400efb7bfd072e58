// The settings symbols as drawn on screen: the dashed circle of the AI pane reads as
// dashes, not as a ring, at the sizes it is shown at.

#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace settingsSymbolsTest {
namespace {

// The clear stretches along the middle of the circle's stroke, each as a length in pixels.
std::vector<double> gapsAlongTheRing(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SettingsSymbols::path("circle.dashed", QRectF(0, 0, side, side)), Qt::black);
    painter.end();
    // The stroke's middle lies at 0.42 of the side from the centre.
    const double radius = 0.42 * side;
    constexpr int samples = 1440;
    std::vector<bool> clear(samples);
    for (int i = 0; i < samples; ++i) {
        const double angle = 2 * std::numbers::pi * i / samples;
        const int x = static_cast<int>(std::floor(side / 2.0 + radius * std::cos(angle)));
        const int y = static_cast<int>(std::floor(side / 2.0 + radius * std::sin(angle)));
        clear[i] = qAlpha(image.pixel(std::clamp(x, 0, side - 1), std::clamp(y, 0, side - 1))) < 64;
    }
    // Start after an inked sample, so no gap is counted in two halves.
    int start = 0;
    while (start < samples && clear[start]) ++start;
    std::vector<double> gaps;
    int run = 0;
    for (int k = 1; k <= samples; ++k) {
        if (clear[(start + k) % samples]) {
            ++run;
        } else if (run > 0) {
            gaps.push_back(2 * std::numbers::pi * radius * run / samples);
            run = 0;
        }
    }
    return gaps;
}

TEST(SettingsSymbols, TheDashedCircleShowsClearGapsAtTheSizesItIsShownAt) {
    for (const int side : {16, 22, 30}) {
        SCOPED_TRACE(testing::Message() << side << " px");
        const std::vector<double> gaps = gapsAlongTheRing(side);
        EXPECT_GE(gaps.size(), 6u);
        // Each gap a pixel of clear background along the stroke at least.
        EXPECT_GE(gaps.empty() ? 0.0 : *std::min_element(gaps.begin(), gaps.end()), 1.0);
    }
}

}  // namespace
}  // namespace settingsSymbolsTest
