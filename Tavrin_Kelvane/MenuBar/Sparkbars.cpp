/*
 * Computes bar rectangles for the latest values and paints them. The scale is fixed first, then
 * each value becomes a height in a right-aligned slot.
 */
#include "Tavrin_Kelvane/MenuBar/Sparkbars.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

double Sparkbars::scale() const {
    if (peak) return *peak;
    double largest = floor;
    for (double value : values) {
        // One infinite value would otherwise flatten all the other bars.
        if (std::isfinite(value)) largest = std::max(largest, value);
    }
    return largest;
}

std::vector<QRectF> Sparkbars::bars(QSizeF size) const {
    const double slot = size.width() / static_cast<double>(slots);
    // A width of 28 gives slots of 2 and bars of 1.5, with 0.25 free on both sides.
    const double width = std::max(slot - 0.5, 1.0);
    const double full = scale();
    const std::size_t shown = std::min(values.size(), slots);
    std::vector<QRectF> result;
    result.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        // With 20 values the first drawn is values[6], in slot 0; with 3 values it is values[0],
        // in slot 11.
        const double value = values[values.size() - shown + i];
        const std::size_t at = slots - shown + i;
        // A value that is not a number, or a scale of 0, draws the lowest bar.
        const double fraction = full > 0 ? value / full : 0;
        const double height = std::max(1.0, std::isfinite(fraction) ? fraction * size.height() : 0.0);
        result.emplace_back(static_cast<double>(at) * slot + 0.25, size.height() - height, width, height);
    }
    return result;
}

void drawSparkbars(QPainter& painter, const QRectF& canvas, const Sparkbars& chart) {
    painter.save();
    painter.setClipRect(canvas, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.translate(canvas.topLeft());
    for (const QRectF& bar : chart.bars(canvas.size())) painter.drawRect(bar);
    painter.restore();
}
