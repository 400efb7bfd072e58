/*
 * Draws a flat push button as centred link text through a cached picture. The paint step settles
 * underline and colour from the hover, enabled and pressed states, folds them into one hash with
 * the text, direction, focus and font, and hands the cache that hash with the drawing code.
 */
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace {

constexpr int inset = 2;

}  // namespace

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // With this attribute Qt repaints the button when the pointer enters or leaves, which the
    // underline depends on.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * inset,
                 static_cast<int>(std::ceil(metrics.height())) + 2 * inset);
}

void LinkButton::paintEvent(QPaintEvent*) {
    const bool underline = underMouse() && isEnabled();
    QColor color = TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane).resolved(*this);
    if (!isEnabled()) color.setAlphaF(0.4F);
    if (isDown()) color = color.darker(130);
    // Anything new that the drawing below reads should be mixed in here too, so that a change of
    // it changes the hash.
    std::size_t content = qHash(text());
    TavrinDesign::mixContent(content, static_cast<std::size_t>(layoutDirection()));
    TavrinDesign::mixContent(content, static_cast<std::size_t>(color.rgba()));
    // Separate bits keep the four combinations apart: underlined and focused together give 3.
    TavrinDesign::mixContent(content, (underline ? 1U : 0U) | (hasFocus() ? 2U : 0U));
    TavrinDesign::mixContent(content, qHash(font().key()));
    picture_.paint(*this, content, [&](QPainter& painter) {
        QFont shown = font();
        shown.setUnderline(underline);
        painter.setFont(shown);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, TavrinDesign::withForwardChevron(text(), layoutDirection()));
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    });
}
