/*
 * Turns a size, a fraction and an optional band into plain shapes, without painting them.
 * bandFractions comes first and maps a range of values to fractions; rulerDrawing then scales
 * those to the canvas.
 */
#include "TavrinDesign/RulerDrawing.hpp"

namespace TavrinDesign {

namespace {
constexpr double baseShare = 0.72;
constexpr double longTick = 0.42;
constexpr double shortTick = 0.2;
constexpr double bandHeight = 6.0;
constexpr double markerHalfWidth = 5.0;
}  // namespace

std::optional<std::pair<double, double>> bandFractions(const TavrinMeasure& measure,
                                                        const std::optional<ClosedRange>& band) {
    if (!band) return std::nullopt;
    const double lo = measure.fraction(band->lower);
    const double hi = measure.fraction(band->upper);
    // Rejects an empty or reversed band, and also NaN, for which the comparison is false.
    if (!(lo < hi)) return std::nullopt;
    return std::pair{lo, hi};
}

RulerDrawing rulerDrawing(QSizeF size, double fraction, std::optional<std::pair<double, double>> band) {
    const double w = size.width();
    const double h = size.height();
    RulerDrawing drawing;
    drawing.base = baseShare * h;
    if (band) {
        // Centred on the base line: at a height of 22 the base is 15.84 and the band runs from
        // 12.84 to 18.84.
        drawing.band = QRectF(band->first * w, drawing.base - bandHeight / 2, (band->second - band->first) * w, bandHeight);
    }
    drawing.ticks.reserve(rulerTickSteps + 1);
    // Both ends are included, hence one tick more than there are steps. A width of 200 puts ticks
    // 4 apart and long ones 20 apart.
    for (int i = 0; i <= rulerTickSteps; ++i) {
        const double x = i * w / rulerTickSteps;
        const double t = i % 5 == 0 ? longTick : shortTick;
        drawing.ticks.emplace_back(x, drawing.base - t * h, x, drawing.base);
    }
    drawing.baseLine = QLineF(0, drawing.base, w, drawing.base);
    const double x = fraction * w;
    // The tip sits 1 below the base line and the feet on the canvas's bottom. At fraction 0 the
    // feet lie at -5 and 5, so half the marker reaches past the edge.
    drawing.marker = QPolygonF{QPointF(x, drawing.base + 1), QPointF(x - markerHalfWidth, h),
                               QPointF(x + markerHalfWidth, h)};
    return drawing;
}

}  // namespace TavrinDesign
