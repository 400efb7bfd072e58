// The drawing of a scale's ruler in a canvas of a given size (y grows downwards): a
// base line at 0.72 of the height with 51 ticks above it, every fifth one long, an
// optional tinted band around the base line, and a triangular marker below it that
// points up at the value.
#pragma once

#include "TavrinDesign/Measure.hpp"

#include <QLineF>
#include <QPolygonF>
#include <QRectF>

#include <optional>
#include <vector>

namespace TavrinDesign {

struct RulerDrawing {
    double base = 0.0;
    std::optional<QRectF> band;
    std::vector<QLineF> ticks;
    QLineF baseLine;
    QPolygonF marker;
};

inline constexpr double rulerHeight = 22.0;
inline constexpr int rulerTickSteps = 50;
inline constexpr double bandOpacity = 0.25;
inline constexpr double bandRadius = 3.0;

// The band's two fractions: each bound's fraction in the measure (0 for a bound that is
// not finite); none when the band is absent or does not run forwards.
std::optional<std::pair<double, double>> bandFractions(const TavrinMeasure& measure,
                                                        const std::optional<ClosedRange>& band);

// The ruler of `size` with its marker at `fraction` (0 to 1).
RulerDrawing rulerDrawing(QSizeF size, double fraction, std::optional<std::pair<double, double>> band);

}  // namespace TavrinDesign
