/*
 * Lays out and paints a caption, a number and its unit. The size hints, the baseline and the
 * drawing all start from the same fonts(), which is what keeps the space asked for and the text
 * painted in step. Painting goes through picture_, which calls draw() when the kept drawing no
 * longer holds. The cache doesn't compare fonts, so changeEvent has to tell it about a new one.
 */
#include "TavrinDesign/Reading.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/OptionalLabel.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace TavrinDesign {

namespace {
constexpr double readingSpacing = 4.0;
}

// Built afresh by fonts() at each use rather than stored, so it follows the widget's current font
// and text scale.
struct TavrinReading::Fonts {
    QFont caption;
    QFont number;
    QFont unit;
};

TavrinReading::TavrinReading(std::optional<QString> label, QString value, std::optional<QString> unit,
                             TavrinTokens::Reading size, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)), unit_(std::move(unit)), size_(size) {
    enableAccessibleElements();
    applyOptionalLabel(*this, label_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ReadingMetrics TavrinReading::metrics() const { return readingMetrics(size_, textScale(font())); }

TavrinReading::Fonts TavrinReading::fonts() const {
    const ReadingMetrics sizes = metrics();
    QFont caption = fontOfSize(font(), scaledPoints(TextStyle::footnote, font()));
    caption.setWeight(QFont::DemiBold);
    // The number starts from the system's fixed-pitch font, not the widget's, so its digits share
    // one width; the caption and the unit keep the widget's font.
    QFont number = fontOfSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), sizes.numberPoints);
    number.setWeight(QFont::Medium);
    number.setStyleHint(QFont::Monospace);
    return {caption, number, fontOfSize(font(), sizes.unitPoints)};
}

// Measured with the unshrunk number font, so the baseline stays put when draw() has to shrink the
// number. With a caption 16 high and ascents of 40 and 14 it is 16 + 4 + 40 = 60.
double TavrinReading::firstBaseline() const {
    const Fonts f = fonts();
    const double top = label_ ? QFontMetricsF(f.caption).height() + readingSpacing : 0.0;
    return top + std::max(QFontMetricsF(f.number).ascent(), QFontMetricsF(f.unit).ascent());
}

QString TavrinReading::accessibleValueText() const { return readingValueText(value_, unit_); }

QSize TavrinReading::sizeHint() const {
    const Fonts f = fonts();
    const QFontMetricsF number(f.number);
    const QFontMetricsF unit(f.unit);
    double width = number.horizontalAdvance(value_);
    if (unit_) width += readingSpacing + unit.horizontalAdvance(*unit_);
    // The number and the unit share a baseline, so the largest ascent and the largest descent are
    // taken separately; they may come from different fonts.
    double height = std::max(number.ascent(), unit.ascent()) + std::max(number.descent(), unit.descent());
    if (label_) {
        const QFontMetricsF caption(f.caption);
        width = std::max(width, caption.horizontalAdvance(*label_));
        height += caption.height() + readingSpacing;
    }
    // Rounded up, since a fraction of a pixel lost here would make the number shrink or be cut at
    // its own preferred size.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

// The width may fall to 0.6 of the hint, for instance from 200 to 120, as the number can shrink by
// that factor. The height stays whole because the baseline doesn't move with the shrinking.
QSize TavrinReading::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {int(std::ceil(hint.width() * minimumNumberScale)), hint.height()};
}

void TavrinReading::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void TavrinReading::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Fonts f = fonts();
    const double width = this->width();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;

    if (label_) {
        const QFontMetricsF caption(f.caption);
        painter.setFont(f.caption);
        painter.setPen(secondaryForeground(palette()));
        const QString text = caption.elidedText(*label_, Qt::ElideRight, width);
        painter.drawText(QRectF(0, 0, width, caption.height()),
                         (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
    }

    // The figure row, always left to right: the number shrinks to fit, then is cut.
    QFontMetricsF unitMetrics(f.unit);
    // The gap counts as part of the unit's width, so a reading without a unit offers the number
    // the full width.
    const double unitWidth = unit_ ? readingSpacing + unitMetrics.horizontalAdvance(*unit_) : 0.0;
    const double numberNeeded = QFontMetricsF(f.number).horizontalAdvance(value_);
    QFont number = f.number;
    // With a width of 160, a unit taking 40 and a number needing 150, the offer is 120 and the
    // factor 0.8.
    const double shrink = numberShrink(numberNeeded, width - unitWidth);
    if (shrink < 1.0) number.setPointSizeF(f.number.pointSizeF() * shrink);
    const QFontMetricsF numberMetrics(number);
    // Cuts the number if it is still too wide at the smallest scale. The lower bound of 0 covers a
    // widget narrower than its unit.
    const QString shown = numberMetrics.elidedText(value_, Qt::ElideRight, std::max(0.0, width - unitWidth));
    // Measured on the text as shown, so the unit follows directly after a shrunk or cut number.
    const double numberWidth = numberMetrics.horizontalAdvance(shown);
    const double baseline = firstBaseline();
    // In a right-to-left window the block ends at the right edge: a width of 200, a number of 100
    // and a unit of 30 start it at 70. The bound at 0 keeps the number's start in view when space
    // runs out.
    const double left = rightToLeft ? std::max(0.0, width - numberWidth - unitWidth) : 0.0;

    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(number);
    painter.setPen(primaryForeground(palette()));
    painter.drawText(QPointF(left, baseline), shown);
    if (unit_) {
        painter.setFont(f.unit);
        painter.setPen(secondaryForeground(palette()));
        painter.drawText(QPointF(left + numberWidth + readingSpacing, baseline), *unit_);
    }
}

void TavrinReading::changeEvent(QEvent* event) {
    // A new font changes both the drawing and the size hints, so the layout is asked to measure
    // again as well.
    if (event->type() == QEvent::FontChange) {
        picture_.invalidate();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

}  // namespace TavrinDesign
