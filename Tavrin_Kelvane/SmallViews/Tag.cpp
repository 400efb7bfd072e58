/*
 * Draws a short text over a translucent rounded back of the same colour. The size hint and the
 * painting share textFont(), so the room measured is the room the text needs, and the fixed size
 * policy holds the tag to that hint.
 */
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"

#include "TavrinDesign/TextStyle.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

Tag::Tag(const QString& text, TavrinDesign::AdaptiveColor color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont Tag::textFont() const {
    QFont font = TavrinDesign::fontOfStyle(this->font(), TavrinDesign::TextStyle::caption2);
    font.setWeight(QFont::Bold);
    return font;
}

// A text 20.3 wide and 12.5 high gives 21 + 8 = 29 by 13 + 2 = 15; rounding up keeps the last
// fraction from being cut.
QSize Tag::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 2 * paddingX,
                 static_cast<int>(std::ceil(metrics.height())) + 2 * paddingY);
}

void Tag::changeEvent(QEvent* event) {
    // The hint depends on the font, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void Tag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Resolved at each paint, so the tag keeps no colour from an earlier appearance.
    const QColor ink = color();
    QColor fill = ink;
    fill.setAlphaF(static_cast<float>(fillOpacity));
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(back, fill);
    painter.setFont(textFont());
    painter.setPen(ink);
    painter.drawText(rect().adjusted(paddingX, paddingY, -paddingX, -paddingY), Qt::AlignCenter, text_);
}
