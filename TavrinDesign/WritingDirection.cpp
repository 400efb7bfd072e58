/*
 * Places drawings, rectangles, alignments and text marks by the writing direction. The mirroring
 * helpers share runsFromRight() as their test, while the margins are left to labelMargins().
 */
#include "TavrinDesign/WritingDirection.hpp"

#include "TavrinDesign/LabelDirection.hpp"

#include <QPainter>
#include <QWidget>

namespace TavrinDesign {

bool runsFromRight(Qt::LayoutDirection direction) { return direction == Qt::RightToLeft; }

bool runsFromRight(const QWidget& widget) { return runsFromRight(widget.layoutDirection()); }

QMargins leadingMargins(const QWidget& widget, const QMargins& given) { return labelMargins(widget.layoutDirection(), given); }

int ownTextDirection(const QString& text) {
    return text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

void drawFromLeadingEdge(QPainter& painter, const QWidget& widget, double width) {
    if (!runsFromRight(widget)) return;
    // Together with the scale below, this sends x to width - x: in a width of 300, 10 lands at
    // 290. The change stays on the painter, so the caller has to save and restore it.
    painter.translate(width, 0);
    painter.scale(-1, 1);
}

void drawFromLeadingEdge(QPainter& painter, const QWidget& widget) { drawFromLeadingEdge(painter, widget, widget.width()); }

QRectF fromLeadingEdge(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& rect) {
    if (!runsFromRight(direction)) return rect;
    QRectF placed = rect;
    // Keeps the size and swaps the distances to the two edges: in bounds from 0 to 300, a
    // rectangle from 10 to 50 moves to 250.
    placed.moveLeft(bounds.left() + bounds.right() - rect.right());
    return placed;
}

Qt::Alignment leadingEdge(Qt::LayoutDirection direction) {
    // Without AlignAbsolute, Qt would swap left and right once more in a right-to-left layout.
    return Qt::AlignAbsolute | (runsFromRight(direction) ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment trailingEdge(Qt::LayoutDirection direction) {
    return Qt::AlignAbsolute | (runsFromRight(direction) ? Qt::AlignLeft : Qt::AlignRight);
}

QString withLeadingMark(const QString& mark, const QString& text, Qt::LayoutDirection direction) {
    // A right-to-left text shows its first character at the right, so the mark goes first there
    // too; only a left-to-right text needs it at the end.
    if (!runsFromRight(direction) || text.isRightToLeft()) return mark + QLatin1Char(' ') + text;
    return text + QLatin1Char(' ') + mark;
}

QString disclosureTriangle(bool open, Qt::LayoutDirection direction) {
    if (open) return QStringLiteral("▾");
    return runsFromRight(direction) ? QStringLiteral("◂") : QStringLiteral("▸");
}

QString withForwardChevron(const QString& text, Qt::LayoutDirection direction) {
    const QString forward = QStringLiteral(" ›");
    // Only a left-to-right text that ends in the chevron is rewritten in right to left; others
    // come back unchanged.
    if (!runsFromRight(direction) || text.isRightToLeft() || !text.endsWith(forward)) return text;
    return QStringLiteral("‹ ") + text.chopped(forward.size());
}

}  // namespace TavrinDesign
