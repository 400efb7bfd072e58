#include "Tavrin_Kelvane/Queue/Spinner.hpp"

#include "TavrinDesign/Foreground.hpp"

#include <QPainter>

namespace {

constexpr int side = 14;
constexpr int stepMilliseconds = 80;
constexpr int stepDegrees = 30;

}  // namespace

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    startTimer(stepMilliseconds);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(TavrinDesign::secondaryForeground(palette()), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -angle_ * 16, 270 * 16);
}

void Spinner::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + stepDegrees) % 360;
    update();
}
