/*
 * Draws a checkable button by hand from the palette, with a size computed from its title and the
 * same paddings that the painting uses.
 */
#include "Tavrin_Kelvane/Fans/SegmentButton.hpp"

#include <QPainter>

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 3;

}  // namespace

SegmentButton::SegmentButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setCheckable(true);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A title 40 wide and 16 high gives 62 by 24; painting takes off the paddings, leaving 42 for
    // the text, so it isn't cut at this size.
    return {metrics.horizontalAdvance(text()) + 2 * paddingX + 2, metrics.height() + 2 * paddingY + 2};
}

QSize SegmentButton::minimumSizeHint() const { return sizeHint(); }

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool on = isChecked();
    // An enabled button uses the active colours even in a window without focus.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
    // reduction.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), colours.color(group, on ? QPalette::Highlight : QPalette::Window));
    painter.setPen(colours.color(group, QPalette::Mid));
    painter.drawRect(frame);
    if (hasFocus()) {
        painter.setPen(QPen(colours.color(group, QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(frame.adjusted(2, 2, -2, -2));
    }
    painter.setPen(colours.color(group, on ? QPalette::HighlightedText : QPalette::WindowText));
    const QRect inside = rect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
    painter.drawText(inside, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, inside.width()));
}
