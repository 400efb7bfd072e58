/*
 * Shows the troubled disks as one clickable row, with the text in a child widget and both symbols
 * painted by the button itself. setDisks() is the single entry for new data: it filters the list,
 * sets worst_ and the label, and then refreshes size, position and painting. worst_ also decides
 * whether the row is visible and in which color. Layout and painting share symbolSide(),
 * chevronSide() and textWidth(), so a change to one of these moves both together.
 */
#include "Tavrin_Kelvane/DiskPower/DiskTroubleButton.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/DiskPower/DriveBadgeSymbol.hpp"
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

DiskTroubleButton::DiskTroubleButton(std::vector<DiskVerdict> disks, std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent), text_(new QueueWidgets::WrapText(QString(), font(), Tint::primary, 0, this)) {
    setToolTip(QStringLiteral("Показать диски в «Обзоре»"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The text covers most of the row; letting mouse events through makes clicks on it reach the
    // button.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a parent layout would not ask heightForWidth(), and wrapped text would get
    // the height of the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    setDisks(std::move(disks));
}

void DiskTroubleButton::setDisks(std::vector<DiskVerdict> disks) {
    const std::vector<DiskVerdict> troubled = troubledDisks(disks);
    worst_ = worstLevel(troubled);
    const QString label = worst_ ? QString::fromStdString(describeDiskTrouble(troubled)) : QString();
    text_->setText(label);
    setText(label);
    setAccessibleName(label);
    // Shown again only inside a parent: alone it would open a window of its own.
    if (!worst_) hide();
    else if (isHidden() && parentWidget() != nullptr) show();
    // All three are needed: the size hint has changed, the text must be placed even if the row
    // keeps its size and gets no resize event, and the painted symbols depend on the new worst
    // level and text width.
    updateGeometry();
    place();
    update();
}

QString DiskTroubleButton::label() const { return text_->text(); }

int DiskTroubleButton::symbolSide() const { return QFontMetrics(font()).ascent() + 2; }

int DiskTroubleButton::chevronSide() const {
    return static_cast<int>(std::round(TavrinDesign::scaledPoints(TavrinDesign::TextStyle::caption2, font()) * 0.8));
}

int DiskTroubleButton::textWidth(int width) const {
    // As wide as the text needs, within what the row leaves it.
    const int natural = QFontMetrics(text_->font()).horizontalAdvance(text_->text()) + 1;
    // With a row of 200, a symbol of 14, a chevron of 8 and two gaps of 6, 166 is left: a text of
    // 120 keeps 120, one of 300 wraps at 166. The inner max keeps the upper bound at 1 or more in
    // a very narrow row, since std::clamp must not get a lower bound above the upper one.
    return std::clamp(natural, 1, std::max(1, width - symbolSide() - chevronSide() - 2 * spacing));
}

int DiskTroubleButton::heightForWidth(int width) const {
    return std::max(text_->heightForWidth(textWidth(width)), symbolSide());
}

QSize DiskTroubleButton::sizeHint() const {
    const int width = symbolSide() + 2 * spacing + chevronSide() + text_->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize DiskTroubleButton::minimumSizeHint() const {
    const int width = symbolSide() + 2 * spacing + chevronSide() + text_->minimumSizeHint().width();
    return {width, heightForWidth(width)};
}

void DiskTroubleButton::place() {
    const int x = symbolSide() + spacing;
    const QRect box(x, 0, textWidth(width()), text_->heightForWidth(textWidth(width())));
    // The box is computed for left-to-right and mirrored within the row here, as paintEvent() does
    // by hand for the symbols.
    text_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
}

void DiskTroubleButton::resizeEvent(QResizeEvent* event) {
    place();
    QAbstractButton::resizeEvent(event);
}

void DiskTroubleButton::paintEvent(QPaintEvent*) {
    if (!worst_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The symbols sit level with the first line of the text.
    const double lineMiddle = QFontMetrics(font()).height() / 2.0;
    const int side = symbolSide();
    const QRectF symbol(rtl ? width() - side : 0, lineMiddle - side / 2.0, side, side);
    const auto& hue = *worst_ == DiskLevel::fail ? TavrinDesign::StatusColors::red : TavrinDesign::StatusColors::orange;
    painter.fillPath(driveBadgePath(symbol), hue.resolved(palette()));

    const int chevron = chevronSide();
    // The chevron follows the end of the text, not the end of the row, so a short text keeps it
    // close.
    const double x = symbolSide() + spacing + textWidth(width()) + spacing;
    const QRectF box(rtl ? width() - x - chevron : x, lineMiddle - chevron / 2.0, chevron, chevron);
    QPainterPath mark = QueueSymbols::path("chevron.forward", box);
    // Mirrors the mark about the middle of its own box, x becoming 2 * center - x: with the center
    // at 20, a point at 15 lands at 25.
    if (rtl) mark = QTransform(-1, 0, 0, 1, 2 * box.center().x(), 0).map(mark);
    painter.fillPath(mark, TavrinDesign::secondaryForeground(palette()));
}
