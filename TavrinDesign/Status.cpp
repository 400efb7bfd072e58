/*
 * Paints a level's symbol and its text on one line, both sized from a single font that textFont
 * derives from the widget's own. The constructor and later changes go through setStatus, which
 * stores the state that sizeHint and paintEvent read. The icon's side is the font's line height in
 * both of them, so the hinted width matches what is drawn.
 */
#include "TavrinDesign/Status.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace TavrinDesign {

namespace {
constexpr double statusSpacing = 4.0;
}

Symbol statusSymbol(TavrinStatus::Level level) {
    switch (level) {
        case TavrinStatus::Level::good: return Symbol::checkmarkCircleFill;
        case TavrinStatus::Level::warning: return Symbol::exclamationmarkTriangleFill;
        case TavrinStatus::Level::problem: return Symbol::xmarkOctagonFill;
        case TavrinStatus::Level::neutral: return Symbol::circleFill;
    }
    // Reached only by a value outside the enumerators; the neutral symbol stands in.
    return Symbol::circleFill;
}

QColor statusColour(TavrinStatus::Level level, const QPalette& palette) {
    switch (level) {
        case TavrinStatus::Level::good: return StatusColors::green.resolved(palette);
        case TavrinStatus::Level::warning: return StatusColors::orange.resolved(palette);
        case TavrinStatus::Level::problem: return StatusColors::red.resolved(palette);
        case TavrinStatus::Level::neutral: return secondaryForeground(palette);
    }
    return secondaryForeground(palette);
}

TavrinStatus::TavrinStatus(QString text, Level level, QWidget* parent) : QWidget(parent) {
    enableAccessibleElements();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // level_ has no initializer of its own, so this call gives it its first value.
    setStatus(std::move(text), level);
}

// The text also becomes the accessible name. sizeHint depends on it, so the layout has to be told
// as well as the painting.
void TavrinStatus::setStatus(QString text, Level level) {
    text_ = std::move(text);
    level_ = level;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QFont TavrinStatus::textFont() const {
    QFont font = fontOfSize(this->font(), scaledPoints(TextStyle::subheadline, this->font()));
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize TavrinStatus::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const double icon = metrics.height();
    // Rounded up, since a fraction cut off here would make paintEvent elide a text that should
    // just fit.
    return {int(std::ceil(icon + statusSpacing + metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

void TavrinStatus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const double icon = metrics.height();
    const double iconTop = (height() - icon) / 2.0;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // With a width of 100 and an icon of 16, the icon spans 0 to 16 and the text 20 to 100; right
    // to left, they span 84 to 100 and 0 to 80.
    const QRectF iconBox(rightToLeft ? width() - icon : 0.0, iconTop, icon, icon);
    painter.fillPath(symbolPath(statusSymbol(level_), iconBox.adjusted(1, 1, -1, -1)), statusColour(level_, palette()));

    const double textLeft = rightToLeft ? 0.0 : icon + statusSpacing;
    // A widget narrower than icon and gap gives a text box of zero width, not a negative one.
    const QRectF textBox(textLeft, 0.0, std::max(0.0, width() - icon - statusSpacing), height());
    painter.setFont(font);
    painter.setPen(primaryForeground(palette()));
    painter.drawText(textBox, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                     metrics.elidedText(text_, Qt::ElideRight, textBox.width()));
}

}  // namespace TavrinDesign
