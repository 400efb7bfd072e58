/*
 * Paints a widget through a pixmap that is drawn again when it is stale or one of the remembered
 * traits differs, and is otherwise just copied. The overload with a content sum turns a changed
 * sum into a stale mark and then takes the same path.
 */
#include "TavrinDesign/PaintCache.hpp"

#include <QPainter>
#include <QWidget>

namespace TavrinDesign {

void mixContent(std::size_t& seed, std::size_t value) {
    // The shifted seed makes the result depend on order, so a widget has to mix its values in the
    // same order at each paint.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void PaintCache::paint(QWidget& widget, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    const qint64 paletteKey = widget.palette().cacheKey();
    const int direction = static_cast<int>(widget.layoutDirection());
    if (stale_ || pixmap_.isNull() || pixmap_.size() != pixels || pixmap_.devicePixelRatio() != ratio ||
        paletteKey != paletteKey_ || direction != direction_) {
        // The pixels are allocated anew for another size alone; otherwise they are reused, and the
        // transparent fill wipes the last drawing.
        if (pixmap_.size() != pixels) pixmap_ = QPixmap(pixels);
        pixmap_.setDevicePixelRatio(ratio);
        pixmap_.fill(Qt::transparent);
        QPainter painter(&pixmap_);
        painter.setFont(widget.font());
        painter.setPen(widget.palette().color(widget.foregroundRole()));
        draw(painter);
        paletteKey_ = paletteKey;
        direction_ = direction;
        stale_ = false;
    }
    // A widget without area leaves the pixmap null, and there is nothing to copy.
    if (pixmap_.isNull()) return;
    QPainter painter(&widget);
    painter.drawPixmap(0, 0, pixmap_);
}

void PaintCache::paint(QWidget& widget, std::size_t content, const std::function<void(QPainter&)>& draw) {
    // A first sum of 0 equals the initial content_, yet it is still drawn because stale_ starts
    // out true.
    if (content != content_) {
        invalidate();
        content_ = content;
    }
    paint(widget, draw);
}

}  // namespace TavrinDesign
