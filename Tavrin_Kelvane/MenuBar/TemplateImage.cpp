#include "Tavrin_Kelvane/MenuBar/TemplateImage.hpp"

#include <QPainter>

QImage templateImage(const QImage& image, const QColor& foreground) {
    if (image.isNull()) return {};
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // Keeps the destination's alpha and takes the colour of the source.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), foreground);
    painter.end();
    return tinted;
}
