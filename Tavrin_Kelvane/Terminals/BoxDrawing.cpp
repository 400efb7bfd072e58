/*
 * Maps a line-drawing character to the strokes that leave the cell's middle, and paints those
 * strokes as filled rectangles or, for a rounded corner, as one curved path. armsOf answers first:
 * a character without a result stays with the font. Its arms are then given to draw together with
 * the cell's rectangle. Both tables are indexed by the distance from the first code point of their
 * range, so the order and number of their entries are part of the logic.
 */
#include "Tavrin_Kelvane/Terminals/BoxDrawing.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace BoxDrawing {

namespace {

constexpr Weight o = Weight::none;
constexpr Weight l = Weight::light;
constexpr Weight h = Weight::heavy;

// U+2500 to U+254B: up, down, left, right, in the block's order.
constexpr Arms lines[] = {
    {o, o, l, l}, {o, o, h, h}, {l, l, o, o}, {h, h, o, o},                                  // ─ ━ │ ┃
    {}, {}, {}, {}, {}, {}, {}, {},                                                           // dashed
    {o, l, o, l}, {o, l, o, h}, {o, h, o, l}, {o, h, o, h},                                  // ┌ ┍ ┎ ┏
    {o, l, l, o}, {o, l, h, o}, {o, h, l, o}, {o, h, h, o},                                  // ┐ ┑ ┒ ┓
    {l, o, o, l}, {l, o, o, h}, {h, o, o, l}, {h, o, o, h},                                  // └ ┕ ┖ ┗
    {l, o, l, o}, {l, o, h, o}, {h, o, l, o}, {h, o, h, o},                                  // ┘ ┙ ┚ ┛
    {l, l, o, l}, {l, l, o, h}, {h, l, o, l}, {l, h, o, l},                                  // ├ ┝ ┞ ┟
    {h, h, o, l}, {h, l, o, h}, {l, h, o, h}, {h, h, o, h},                                  // ┠ ┡ ┢ ┣
    {l, l, l, o}, {l, l, h, o}, {h, l, l, o}, {l, h, l, o},                                  // ┤ ┥ ┦ ┧
    {h, h, l, o}, {h, l, h, o}, {l, h, h, o}, {h, h, h, o},                                  // ┨ ┩ ┪ ┫
    {o, l, l, l}, {o, l, h, l}, {o, l, l, h}, {o, l, h, h},                                  // ┬ ┭ ┮ ┯
    {o, h, l, l}, {o, h, h, l}, {o, h, l, h}, {o, h, h, h},                                  // ┰ ┱ ┲ ┳
    {l, o, l, l}, {l, o, h, l}, {l, o, l, h}, {l, o, h, h},                                  // ┴ ┵ ┶ ┷
    {h, o, l, l}, {h, o, h, l}, {h, o, l, h}, {h, o, h, h},                                  // ┸ ┹ ┺ ┻
    {l, l, l, l}, {l, l, h, l}, {l, l, l, h}, {l, l, h, h},                                  // ┼ ┽ ┾ ┿
    {h, l, l, l}, {l, h, l, l}, {h, h, l, l}, {h, l, h, l},                                  // ╀ ╁ ╂ ╃
    {h, l, l, h}, {l, h, h, l}, {l, h, l, h}, {h, l, h, h},                                  // ╄ ╅ ╆ ╇
    {l, h, h, h}, {h, h, h, l}, {h, h, l, h}, {h, h, h, h},                                  // ╈ ╉ ╊ ╋
};

// U+2574 to U+257F: the half lines.
constexpr Arms halves[] = {
    {o, o, l, o}, {l, o, o, o}, {o, o, o, l}, {o, l, o, o},                                  // ╴ ╵ ╶ ╷
    {o, o, h, o}, {h, o, o, o}, {o, o, o, h}, {o, h, o, o},                                  // ╸ ╹ ╺ ╻
    {o, o, l, h}, {l, h, o, o}, {o, o, h, l}, {h, l, o, o},                                  // ╼ ╽ ╾ ╿
};

// The dashed characters have empty entries that just hold their places in the table; this tells
// them from entries with something to draw.
bool any(const Arms& a) { return a.up != o || a.down != o || a.left != o || a.right != o; }

}  // namespace

std::optional<Arms> armsOf(char32_t c) {
    if (c >= 0x2500 && c <= 0x254B) {
        // The table needs all 76 entries from U+2500 to U+254B. For ┌, U+250C, the index is 0x0C =
        // 12: the four plain lines and eight empty entries come before it, and it holds down and
        // right.
        const Arms& a = lines[c - 0x2500];
        return any(a) ? std::optional(a) : std::nullopt;
    }
    switch (c) {
    case 0x256D: return Arms{o, l, o, l, true};  // ╭
    case 0x256E: return Arms{o, l, l, o, true};  // ╮
    case 0x256F: return Arms{l, o, l, o, true};  // ╯
    case 0x2570: return Arms{l, o, o, l, true};  // ╰
    // U+23BF lies outside both table ranges and gets the same arms as a light └.
    case 0x23BF: return Arms{l, o, o, l};        // ⎿, a tree's last branch
    default: break;
    }
    if (c >= 0x2574 && c <= 0x257F) return halves[c - 0x2574];
    return std::nullopt;
}

void draw(QPainter& painter, const QRectF& cell, const Arms& arms, const QColor& colour, double lineWidth) {
    // At least one whole unit, so a thin font still gives a visible line: 0.4 becomes 1 and 1.6
    // becomes 2, with heavy lines then 2 and 4 wide.
    const double light = std::max(1.0, std::round(lineWidth));
    // Weight::none also counts as light here. The maxima below rely on it: an up or left half line
    // with no crossing arm still ends one light width past the middle.
    const auto width = [&](Weight w) { return w == Weight::heavy ? 2 * light : light; };
    // The middle on whole pixels, so a line meets its neighbour's line in the next cell.
    const double cx = std::floor(cell.left() + cell.width() / 2);
    const double cy = std::floor(cell.top() + cell.height() / 2);
    if (arms.rounded) {
        const bool up = arms.up != o, left = arms.left != o;
        const QPointF vertical(cx + light / 2, up ? cell.top() : cell.bottom());
        const QPointF horizontal(left ? cell.left() : cell.right(), cy + light / 2);
        const QPointF middle(cx + light / 2, cy + light / 2);
        // The bend starts half the shorter side away from the middle, so it fits in the cell: in a
        // cell 8 by 18 it takes 4 units of each arm and the rest is straight.
        const double radius = std::min(cell.width(), cell.height()) / 2;
        QPainterPath path(vertical);
        path.lineTo(middle.x(), middle.y() + (up ? -radius : radius));
        path.quadTo(middle, QPointF(middle.x() + (left ? -radius : radius), middle.y()));
        path.lineTo(horizontal);
        // Saved and restored so that the pen and the smoothing set for the curve do not reach what
        // the caller paints next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, light, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
        return;
    }
    // Each arm runs from the cell's edge to the far side of the line that crosses it, so a
    // corner is closed.
    const double across = std::max(width(arms.left), width(arms.right));
    const double along = std::max(width(arms.up), width(arms.down));
    if (arms.up != o) {
        // (light - w) / 2 keeps a heavy arm on the axis of a light one: with light at 1 it covers
        // cx - 0.5 to cx + 1.5, centred on cx + 0.5.
        const double w = width(arms.up);
        // With light at 1 and a heavy crossing line the arm ends at cy + (1 + 2) / 2 = cy + 1.5,
        // which is the lower edge of that line.
        painter.fillRect(QRectF(cx + (light - w) / 2, cell.top(), w, cy - cell.top() + (light + across) / 2), colour);
    }
    if (arms.down != o) {
        // Down and right start at the middle and run to the cell's far edge, where the up or left
        // arm of the next cell carries on.
        const double w = width(arms.down);
        painter.fillRect(QRectF(cx + (light - w) / 2, cy, w, cell.bottom() - cy), colour);
    }
    if (arms.left != o) {
        const double w = width(arms.left);
        painter.fillRect(QRectF(cell.left(), cy + (light - w) / 2, cx - cell.left() + (light + along) / 2, w), colour);
    }
    if (arms.right != o) {
        const double w = width(arms.right);
        painter.fillRect(QRectF(cx, cy + (light - w) / 2, cell.right() - cx, w), colour);
    }
}

}  // namespace BoxDrawing
