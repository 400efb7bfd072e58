/*
 * Draws a title and an optional chevron by hand into a cached picture. Painting goes through the
 * cache, which calls draw() for the content, so a change of disclosure or font has to invalidate
 * the picture before the next paint shows it.
 */
#include "Tavrin_Kelvane/SmallViews/ResourceBarLabel.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double chevronGap = 3;
constexpr double smallestScale = 0.8;

}  // namespace

ResourceBarLabel::ResourceBarLabel(const QString& title, std::optional<bool> disclosure, int width, QWidget* parent)
    : QWidget(parent), title_(title), disclosure_(disclosure) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ResourceBarLabel::setDisclosure(std::optional<bool> disclosure) {
    if (disclosure == disclosure_) return;
    disclosure_ = disclosure;
    picture_.invalidate();
    update();
}

void ResourceBarLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) picture_.invalidate();
    QWidget::changeEvent(event);
}

// If the style scales to 10 points, the side is 8; rounding keeps it a whole number.
double ResourceBarLabel::chevronSide() const {
    // A chevron as tall as a semibold caption2 glyph.
    return std::round(TavrinDesign::scaledPoints(TavrinDesign::TextStyle::caption2, font()) * 0.8);
}

// The width is the fixed one from the constructor, so a long title never widens the row; the
// height fits the taller of text and chevron, even when no chevron is shown.
QSize ResourceBarLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(width(), static_cast<int>(std::ceil(std::max(metrics.height(), chevronSide()))));
}

void ResourceBarLabel::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void ResourceBarLabel::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = TavrinDesign::secondaryForeground(palette());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double side = disclosure_ ? chevronSide() : 0;
    // At width 104 with a chevron of side 8, the title has 104 - 3 - 8 = 93 left; without a
    // chevron it has all 104.
    const double room = width() - (disclosure_ ? chevronGap + side : 0);

    // The title shrinks down to 0.8 of its size to fit, then its tail is cut.
    QFont font = this->font();
    const double full = QFontMetricsF(font).horizontalAdvance(title_);
    if (full > room && full > 0) {
        // With room 93, a title 100 wide is scaled by 0.93. One 150 wide would need 0.62, stops at
        // 0.8 and is still about 120 wide, so the elision below cuts it.
        const double scale = std::max(smallestScale, room / full);
        // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead,
        // never below 1.
        if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
        else font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    }
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(title_, Qt::ElideRight, room);
    const double textWidth = metrics.horizontalAdvance(shown);
    painter.setFont(font);
    painter.setPen(ink);
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(rtl ? width() - textWidth : 0, baseline), shown);

    if (!disclosure_) return;
    const double x = textWidth + chevronGap;
    // Measured from the text as drawn, so the chevron stays next to a short or cut title; right to
    // left, the box is mirrored across the width.
    const QRectF box(rtl ? width() - x - side : x, (height() - side) / 2, side, side);
    // With the origin at the box's centre, turning and mirroring leave the chevron in its place.
    painter.translate(box.center());
    // Forward follows the reading direction; turned, it points down either way.
    if (*disclosure_) painter.rotate(90);
    else if (rtl) painter.scale(-1, 1);
    painter.fillPath(QueueSymbols::path("chevron.forward", QRectF(-side / 2, -side / 2, side, side)), ink);
}
