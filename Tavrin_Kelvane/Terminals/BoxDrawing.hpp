#pragma once
// Line-drawing characters drawn as lines across their whole cell rather than as glyphs:
// a font's box-drawing glyph stops short of the cell's top and bottom when rows are taller
// than the font, which breaks a frame between rows, and a character the fonts lack (the
// "⎿" of a tool's output tree) would be an empty box. Light and heavy lines, their
// corners, tees and crosses, the rounded corners and the half lines are covered; double
// and dashed lines keep their glyphs.

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace BoxDrawing {

enum class Weight { none, light, heavy };

// Which arms leave the cell's middle, and how heavy each is; `rounded`: a corner drawn
// as a quarter circle.
struct Arms {
    Weight up = Weight::none, down = Weight::none, left = Weight::none, right = Weight::none;
    bool rounded = false;

    friend bool operator==(const Arms&, const Arms&) = default;
};

// The arms of `c`; none for a character drawn from a font.
std::optional<Arms> armsOf(char32_t c);

// Draws `arms` in `cell` (its whole rectangle) in `colour`, a light line `lineWidth` wide.
void draw(QPainter& painter, const QRectF& cell, const Arms& arms, const QColor& colour, double lineWidth);

}  // namespace BoxDrawing
