/*
 * Draws three quarters of a circle and turns it by a timer that runs for the widget's whole life,
 * a full turn taking 12 steps of 80 ms, or 960 ms.
 */
#include "Tavrin_Kelvane/Queue/Spinner.hpp"

#include "TavrinDesign/Foreground.hpp"

#include <QPainter>

namespace {

constexpr int spinnerSide = 14;
constexpr int spinnerStepMilliseconds = 80;
constexpr int spinnerStepDegrees = 30;

}  // namespace

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(spinnerSide, spinnerSide);
    startTimer(spinnerStepMilliseconds);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(TavrinDesign::secondaryForeground(palette()), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus turns it
    // clockwise: 30 degrees starts at -480.
    painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -angle_ * 16, 270 * 16);
}

void Spinner::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + spinnerStepDegrees) % 360;
    update();
}
