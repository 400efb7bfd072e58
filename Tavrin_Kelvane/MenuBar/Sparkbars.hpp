#pragma once
// Small bar charts of the menu bar: up to fourteen bars standing on the bottom edge,
// the newest at the right.

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <optional>
#include <vector>

class QPainter;

struct Sparkbars {
    // Slots across the width; only the last this many values are drawn.
    static constexpr std::size_t slots = 14;
    // The scale when no peak is given and no value is larger: 64 KiB per second.
    static constexpr double floor = 65536;

    std::vector<double> values;
    // The value that fills the full height; none scales to the largest value, at least `floor`.
    std::optional<double> peak;

    // The value drawn at the full height.
    [[nodiscard]] double scale() const;
    // The bars in a canvas of `size`, left to right: the last values right-aligned in
    // their slots, each at least one unit wide and one unit high. Values above the scale
    // reach past the top (the drawing clips them).
    [[nodiscard]] std::vector<QRectF> bars(QSizeF size) const;
};

// Fills the bars in `canvas` with the painter's brush colour, clipped to the canvas.
void drawSparkbars(QPainter& painter, const QRectF& canvas, const Sparkbars& chart);
