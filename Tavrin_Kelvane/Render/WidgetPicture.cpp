#include "Tavrin_Kelvane/Render/WidgetPicture.hpp"

#include <QPainter>

namespace Render {

WidgetPicture::WidgetPicture(WidgetSnapshot summary, LoadWidget::Family family, LoadWidgetView::Look look,
                             QWidget* parent)
    : QWidget(parent), summary_(std::move(summary)), family_(family), look_(look) {
    setFixedSize(sizeHint());
}

QSize WidgetPicture::sizeHint() const {
    const LoadWidget::Size size = LoadWidget::size(family_);
    return QSize(size.width, size.height);
}

void WidgetPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn whole first, then laid on as the fill of the rounded shape: its edge is smooth.
    const QImage content = LoadWidgetView::image(summary_, family_, look_, painter.device()->devicePixelRatioF());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(content));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

}  // namespace Render
