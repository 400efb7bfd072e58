#include "TavrinDesign/PaintCache.hpp"

#include <QPainter>
#include <QWidget>

namespace TavrinDesign {

void PaintCache::paint(QWidget& widget, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    const qint64 paletteKey = widget.palette().cacheKey();
    const int direction = static_cast<int>(widget.layoutDirection());
    if (pixmap_.isNull() || pixmap_.size() != pixels || pixmap_.devicePixelRatio() != ratio ||
        paletteKey != paletteKey_ || direction != direction_) {
        pixmap_ = QPixmap(pixels);
        pixmap_.setDevicePixelRatio(ratio);
        pixmap_.fill(Qt::transparent);
        QPainter painter(&pixmap_);
        painter.setFont(widget.font());
        painter.setPen(widget.palette().color(widget.foregroundRole()));
        draw(painter);
        paletteKey_ = paletteKey;
        direction_ = direction;
    }
    if (pixmap_.isNull()) return;
    QPainter painter(&widget);
    painter.drawPixmap(0, 0, pixmap_);
}

}  // namespace TavrinDesign
