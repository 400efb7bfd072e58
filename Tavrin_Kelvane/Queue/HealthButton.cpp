/*
 * Paints a heart tinted by the health score, the summary text and a chevron over a flat tool
 * button, and opens the details in a popup on a click. setHealth replaces the stored health, from
 * which text, size and paint are derived anew on each call. sizeHint and drawOver share the same
 * constants and must agree on the layout. toggle keeps the popup in a guarded pointer that also
 * answers shown().
 */
#include "Tavrin_Kelvane/Queue/HealthButton.hpp"

#include "Tavrin_Kelvane/Queue/HealthDetails.hpp"
#include "Tavrin_Kelvane/Queue/HealthTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int heartSide = 14;
constexpr int chevronSide = 9;
constexpr int heartGap = 4;

}  // namespace

HealthButton::HealthButton(Health health, QWidget* parent)
    : TavrinDesign::KeptToolButton(parent), health_(std::move(health)) {
    setAutoRaise(true);
    setToolTip(QString::fromUtf8(HealthTexts::buttonTooltip));
    setAccessibleName(text());
    connect(this, &QToolButton::clicked, this, [this] { toggle(); });
}

void HealthButton::setHealth(Health health) {
    // An equal health causes no new layout or repaint.
    if (health == health_) return;
    health_ = std::move(health);
    setAccessibleName(text());
    // The width depends on the text, so the layout must ask for the size hint again; a repaint
    // alone could cut a longer text.
    updateGeometry();
    update();
}

QString HealthButton::text() const { return QString::fromStdString(HealthTexts::button(health_)); }

QSize HealthButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The last 8 are margins of 4 at either end, matching the x = 4 where drawOver starts. A text
    // 100 wide needs 14 + 4 + 100 + 4 + 9 + 8 = 139.
    const double width = heartSide + heartGap + metrics.horizontalAdvance(text()) + heartGap + chevronSide + 8;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(metrics.height(), 16.0))) + 6);
}

// Combines what drawOver takes from the health, the text and the tint. Anything more it paints
// from changing state belongs in this sum too.
std::size_t HealthButton::overContent() const {
    std::size_t sum = qHash(text());
    TavrinDesign::mixContent(sum, static_cast<std::size_t>(HealthTexts::tint(health_.score)));
    return sum;
}

// Over the plain button's hover and press look.
void HealthButton::drawOver(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double middle = height() / 2.0;
    // Laid out from the leading edge: heart, text, chevron; mirrored for right to left.
    auto place = [&](double x, double w) { return rtl ? width() - x - w : x; };
    double x = 4;
    const QRectF heart(place(x, heartSide), middle - heartSide / 2.0, heartSide, heartSide);
    painter.fillPath(QueueSymbols::path("heart.fill", heart), QueueWidgets::color(HealthTexts::tint(health_.score), palette()));
    x += heartSide + heartGap;
    painter.setPen(QueueWidgets::color(Tint::primary, palette()));
    painter.drawText(QPointF(place(x, textWidth), middle - metrics.height() / 2 + metrics.ascent()), text());
    x += textWidth + heartGap;
    QRectF chevron(place(x, chevronSide), middle - chevronSide / 2.0, chevronSide, chevronSide);
    QPainterPath mark = QueueSymbols::path("chevron.forward", QRectF(0, 0, chevronSide, chevronSide));
    // Flips the chevron within its own box, x becoming 9 - x, so that it points forward in
    // right-to-left layouts too.
    if (rtl) mark = QTransform(-1, 0, 0, 1, chevronSide, 0).map(mark);
    painter.fillPath(mark.translated(chevron.topLeft()), QueueWidgets::color(Tint::primary, palette()));
}

void HealthButton::toggle() {
    // The popup deletes itself on close and the QPointer then turns null, so no code here has to
    // reset popup_.
    if (popup_) {
        popup_->close();
        return;
    }
    auto* popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // The details are built from the health at the moment of opening.
    layout->addWidget(new HealthDetails(health_, popup));
    popup->adjustSize();
    // A popup is a window of its own, so the button's lower left corner must be given in screen
    // coordinates.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup_ = popup;
    popup->show();
}
