/*
 * Builds the items of a label, each a size together with a function that paints it. A container
 * works out its size from its children first and then moves them into its draw closure, so an item
 * owns all it needs and can outlive the code that built it. Drawing repeats the walk used for
 * measuring and gives each child a box of exactly its own size, so the two walks must stay in
 * step.
 */
#include "Tavrin_Kelvane/MenuBar/LabelItem.hpp"

#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"

#include <QPainter>

#include <algorithm>
#include <string>

LabelItem labelRow(std::vector<LabelItem> items, double spacing) {
    QSizeF size(0, 0);
    for (const LabelItem& item : items) {
        size.setWidth(size.width() + item.size.width());
        size.setHeight(std::max(size.height(), item.size.height()));
    }
    // The test matters because size() is unsigned: with no items, subtracting 1 would wrap to a
    // huge count. Widths of 12 and 20 with a spacing of 2 make 34.
    if (!items.empty()) size.setWidth(size.width() + spacing * static_cast<double>(items.size() - 1));
    return {size, [items = std::move(items), spacing](QPainter& painter, const QRectF& box) {
                double x = box.left();
                for (const LabelItem& item : items) {
                    // A child 10 high in a row 16 high starts 3 below the top.
                    const double y = box.top() + (box.height() - item.size.height()) / 2;
                    item.draw(painter, QRectF(QPointF(x, y), item.size));
                    x += item.size.width() + spacing;
                }
            }};
}

LabelItem labelColumn(std::vector<LabelItem> items, double spacing, ColumnAlignment alignment) {
    QSizeF size(0, 0);
    for (const LabelItem& item : items) {
        size.setWidth(std::max(size.width(), item.size.width()));
        size.setHeight(size.height() + item.size.height());
    }
    // A negative spacing shortens the column: two lines of 10 at -1 make 19, and the second is
    // drawn from 9.
    if (!items.empty()) size.setHeight(size.height() + spacing * static_cast<double>(items.size() - 1));
    return {size, [items = std::move(items), spacing, alignment](QPainter& painter, const QRectF& box) {
                double y = box.top();
                for (const LabelItem& item : items) {
                    // Not negative in a box of the column's own size, since that is as wide as its
                    // widest item.
                    const double free = box.width() - item.size.width();
                    const double x = box.left() + (alignment == ColumnAlignment::trailing ? free : free / 2);
                    item.draw(painter, QRectF(QPointF(x, y), item.size));
                    y += item.size.height() + spacing;
                }
            }};
}

LabelItem labelFrame(LabelItem item, QSizeF frame, ColumnAlignment alignment) {
    // The larger value is taken for each side separately: a 26 × 0 frame around a 20 × 18 item
    // becomes 26 × 18, around a 30 × 18 item 30 × 18.
    const QSizeF size = frame.expandedTo(item.size);
    return {size, [item = std::move(item), alignment](QPainter& painter, const QRectF& box) {
                const double free = box.width() - item.size.width();
                const double x = box.left() + (alignment == ColumnAlignment::trailing ? free : free / 2);
                // The alignment governs the horizontal place only; vertically the item is centred
                // in either case.
                const double y = box.top() + (box.height() - item.size.height()) / 2;
                item.draw(painter, QRectF(QPointF(x, y), item.size));
            }};
}

LabelItem labelText(const QString& text, const QFont& font, const QPaintDevice& device) {
    const QFontMetricsF metrics(font, &device);
    // Only the ascent is kept for drawing, so the metrics and the device need not outlive this
    // call.
    const double ascent = metrics.ascent();
    return {QSizeF(TabularText::width(text, metrics), metrics.height()),
            [text, font, ascent](QPainter& painter, const QRectF& box) {
                painter.save();
                painter.setFont(font);
                // The ascent moves the point from the top of the box down to the text's baseline.
                TabularText::draw(painter, QPointF(box.left(), box.top() + ascent), text);
                painter.restore();
            }};
}

LabelItem labelSymbol(std::string_view name, double side) {
    // The name is copied into a string because the view may point to text that is gone by the time
    // the item is drawn.
    return {QSizeF(side, side), [name = std::string(name)](QPainter& painter, const QRectF& box) {
                // An unknown name yields an empty path, so the item keeps its square in the layout
                // but paints nothing.
                painter.fillPath(BarSymbols::path(name, box), painter.brush());
            }};
}
