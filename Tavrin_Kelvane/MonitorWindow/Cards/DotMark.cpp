#include "Tavrin_Kelvane/MonitorWindow/Cards/DotMark.hpp"

#include <QPainter>

namespace Cards {

DotMark::DotMark(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

void DotMark::set(CardColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void DotMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolve(color_, palette()));
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace Cards
