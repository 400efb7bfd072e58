/*
 * Lays its content out in a padded vertical stack and paints a rounded surface behind it,
 * resolving the colour at each paint.
 */
#include "Tavrin_Kelvane/MonitorWindow/OverviewCard.hpp"

#include "TavrinDesign/Palette.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

OverviewCard::OverviewCard(int padding, QWidget* parent) : QWidget(parent) {
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(padding, padding, padding, padding);
    content_->setSpacing(0);
    // The height hint is the upper bound, so spare height in a column does not stretch the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void OverviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, TavrinDesign::TavrinTokens::Palette::surface.resolved(*this));
}
