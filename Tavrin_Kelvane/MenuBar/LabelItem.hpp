#pragma once
// The pieces a menu-bar image is put together from: items of a fixed size that draw
// themselves into a given box, and the rows and columns that stack them.

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <string_view>
#include <vector>

class QPainter;
class QPaintDevice;

struct LabelItem {
    QSizeF size;
    // Draws into a box of `size` (the painter's pen and brush are the foreground).
    std::function<void(QPainter&, const QRectF&)> draw;
};

enum class ColumnAlignment { centre, trailing };

// Items side by side, `spacing` apart (negative overlaps), centred vertically.
LabelItem labelRow(std::vector<LabelItem> items, double spacing);
// Items one above the other, `spacing` apart (negative overlaps), aligned as asked.
LabelItem labelColumn(std::vector<LabelItem> items, double spacing, ColumnAlignment alignment);
// An item of its own size drawn in the middle of a larger frame (a frame smaller than
// the item takes the item's size).
LabelItem labelFrame(LabelItem item, QSizeF frame, ColumnAlignment alignment = ColumnAlignment::centre);

// One line of text in `font` with tabular digits, measured on `device`: as wide as the
// text and as high as the font's line.
LabelItem labelText(const QString& text, const QFont& font, const QPaintDevice& device);
// The named symbol (BarSymbols) filling a square of `side`.
LabelItem labelSymbol(std::string_view name, double side);
