#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"

#include "TavrinDesign/DesignTokens.hpp"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace {

constexpr int inset = 2;

}  // namespace

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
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
    QPainter painter(this);
    QFont shown = font();
    shown.setUnderline(underMouse() && isEnabled());
    painter.setFont(shown);
    QColor color = TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane).resolved(*this);
    if (!isEnabled()) color.setAlphaF(0.4F);
    if (isDown()) color = color.darker(130);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
