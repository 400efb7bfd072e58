/*
 * Flows its items into lines from left to right, mirrored for right-to-left parents. One routine,
 * arrange(), both measures and places: heightForWidth() runs it without touching the items,
 * setGeometry() runs it for real, so the height promised and the lines made follow the same rule.
 * Empty items, such as hidden widgets, take neither room nor spacing.
 */
#include "Tavrin_Kelvane/SmallViews/WrapRow.hpp"

#include <QStyle>
#include <QWidget>

#include <algorithm>

WrapRow::WrapRow(int spacing, int lineSpacing) : spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, though not the widgets in them; takeAt() hands an item over to its
// caller, here to be deleted.
WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrapRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

int WrapRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapRow::sizeHint() const {
    // All on one line.
    int width = 0, height = 0;
    // Spacing goes between items only: widths 40, 40 and 30 with spacing 8 make 126.
    bool first = true;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        width += size.width() + (first ? 0 : spacing_);
        height = std::max(height, size.height());
        first = false;
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

// Lines can break before any item but the first, so the widest and the tallest hint are enough
// here; the height of several lines comes from heightForWidth().
QSize WrapRow::minimumSize() const {
    // The widest item alone on its line.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRow::arrange(const QRect& rect, bool place) const {
    const QRect inside = rect.marginsRemoved(contentsMargins());
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int x = 0, y = 0, lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // With 100 inside and spacing 8, items of 40 and 40 end at 88; one of 30 would reach 126
        // and starts a new line. The test for x > 0 keeps an item wider than the row from breaking
        // a line that is still at its start.
        if (x > 0 && x + spacing_ + size.width() > inside.width()) {
            x = 0;
            y += lineHeight + lineSpacing_;
            lineHeight = 0;
        } else if (x > 0) {
            x += spacing_;
        }
        if (place) {
            const QRect at(inside.left() + x, inside.top() + y, size.width(), size.height());
            // Positions are worked out left to right and only flipped here, so measuring needs no
            // direction.
            item->setGeometry(QStyle::visualRect(direction, inside, at));
        }
        x += size.width();
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    // The last line's height is added here, as y grows only when a line breaks.
    return y + lineHeight + margins.top() + margins.bottom();
}
