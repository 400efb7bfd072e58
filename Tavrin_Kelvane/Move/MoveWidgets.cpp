/*
 * Measures and paints one line of text, and wraps a column in a scroll area whose size hint comes
 * from its content. Both report a hint for the whole content and a far smaller minimum, so a
 * layout gives them full room first and squeezes them only when it must.
 */
#include "Tavrin_Kelvane/Move/MoveWidgets.hpp"

#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

MiddleCutText::MiddleCutText(const QString& text, const QFont& font, Tint tint, QWidget* parent)
    : QWidget(parent), text_(text), tint_(tint) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize MiddleCutText::sizeHint() const {
    const QFontMetrics metrics(font());
    // The spare pixel keeps a text laid out at exactly its hint from being elided.
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize MiddleCutText::minimumSizeHint() const { return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 4, sizeHint().height()}; }

void MiddleCutText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QueueWidgets::color(tint_, palette()));
    // Cut anew at each paint for the current width; text_ stays whole, so widening brings the
    // letters back.
    const QString shown = QFontMetrics(font()).elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft), shown);
}

FitOrScroll::FitOrScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QSize FitOrScroll::sizeHint() const {
    const QWidget* content = widget();
    if (content == nullptr) return QScrollArea::sizeHint();
    const QSize hint = content->sizeHint();
    const int width = std::max(hint.width(), content->minimumSizeHint().width());
    // Wrapped content gets taller as it narrows: with a hint of 300 and 420 needed at the
    // viewport's present width, the result is 420.
    const int height = content->hasHeightForWidth() ? content->heightForWidth(viewport()->width()) : hint.height();
    return {width, std::max(height, hint.height())};
}

QSize FitOrScroll::minimumSizeHint() const { return {0, 0}; }
