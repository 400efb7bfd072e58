/*
 * Keeps the popover line in step with the guard's status. The decision is made in redraw(), which
 * fills or empties shown_; the label, the accessible name, visibility and the painted symbol all
 * follow from that one value. The words are drawn by the child text_, while paintEvent() draws
 * only the symbol beside them. symbolSide() and textWidth() feed the size hints, place() and the
 * painting alike, so the height asked of a layout matches what is drawn.
 */
#include "Tavrin_Kelvane/NetGuard/NetGuardLine.hpp"

#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

NetGuardLine::NetGuardLine(NetGuardController& guardian, std::function<void()> open, std::function<Date()> now,
                           QWidget* parent)
    : QAbstractButton(parent), guardian_(guardian), now_(std::move(now)),
      text_(new QueueWidgets::WrapText(QString(), font(), Tint::primary, 0, this)) {
    if (!now_) now_ = [] { return Clock::now(); };
    setToolTip(QStringLiteral("Открыть настройки интернет-сторожа"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The label covers most of the row, so it must let the mouse through or clicks on the words
    // would not reach the button.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    connect(&guardian_, &NetGuardController::changed, this, [this](NetGuardController::Published which) {
        if (which == NetGuardController::Published::status) redraw();
    });
    // The signal reports only later changes, so the first content is worked out here.
    redraw();
}

void NetGuardLine::redraw() {
    // Emptied first, so that a disabled guard and a calm summary both end with nothing shown.
    shown_.reset();
    const NetGuardStatus& status = guardian_.status();
    if (status.enabled) {
        NetGuardTexts::Summary summary = NetGuardTexts::summary(status, now_());
        if (!summary.calm) shown_ = std::move(summary);
    }
    const QString label = shown_ ? QString::fromStdString(shown_->text) : QString();
    text_->setText(label);
    setText(label);
    setAccessibleName(label);
    // Shown again only inside a parent: alone it would open a window of its own.
    if (!shown_) hide();
    else if (isHidden() && parentWidget() != nullptr) show();
    // New words may wrap to another number of lines while the width stays the same. No resize
    // event need follow then, so the label is placed here as well as in resizeEvent().
    updateGeometry();
    place();
    update();
}

int NetGuardLine::symbolSide() const { return QFontMetrics(font()).ascent() + 2; }

int NetGuardLine::textWidth(int width) const {
    return std::max(1, width - symbolSide() - spacing);
}

int NetGuardLine::heightForWidth(int width) const {
    return std::max(text_->heightForWidth(textWidth(width)), symbolSide());
}

QSize NetGuardLine::sizeHint() const {
    const int width = symbolSide() + spacing + text_->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize NetGuardLine::minimumSizeHint() const {
    const int width = symbolSide() + spacing + text_->minimumSizeHint().width();
    return {width, heightForWidth(width)};
}

// The box is worked out as for left-to-right text and then mirrored by visualRect(), which puts
// the label on the side of the symbol that paintEvent() leaves free.
void NetGuardLine::place() {
    const QRect box(symbolSide() + spacing, 0, textWidth(width()), text_->heightForWidth(textWidth(width())));
    text_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
}

void NetGuardLine::resizeEvent(QResizeEvent* event) {
    place();
    QAbstractButton::resizeEvent(event);
}

void NetGuardLine::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The symbol sits level with the first line of the text.
    const double lineMiddle = QFontMetrics(font()).height() / 2.0;
    const int side = symbolSide();
    const QRectF symbol(rtl ? width() - side : 0, lineMiddle - side / 2.0, side, side);
    painter.fillPath(NetGuardSymbols::path(shown_->symbol, symbol),
                     TavrinDesign::StatusColors::orange.resolved(palette()));
}
