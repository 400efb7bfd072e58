/*
 * Paints one antialiased circle whose colour is computed by a function of the palette; the
 * fixed-colour constructor wraps its colour in such a function.
 */
#include "Tavrin_Kelvane/SmallViews/ColorDot.hpp"

#include <QPainter>

#include <algorithm>

ColorDot::ColorDot(int side, Color color, QWidget* parent, int height)
    : QWidget(parent), side_(side), color_(std::move(color)) {
    // Side 8 with height 20 gives an 8 by 20 widget, its circle starting 6 down; height 0 gives 8
    // by 8.
    setFixedSize(side, std::max(side, height));
}

ColorDot::ColorDot(int side, QColor color, QWidget* parent, int height)
    : ColorDot(side, [color](const QPalette&) { return color; }, parent, height) {}

void ColorDot::setColor(Color color) {
    color_ = std::move(color);
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Calling an empty std::function throws, so a dot without one is grey.
    painter.setBrush(color_ ? color_(palette()) : QColor(Qt::gray));
    painter.drawEllipse(QRectF(0, (height() - side_) / 2.0, side_, side_));
}
