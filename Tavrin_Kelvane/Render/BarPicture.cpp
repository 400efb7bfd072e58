/*
 * Paints a row of menu-bar images in a widget of fixed size. The constructor drops null images,
 * and measuring and painting then use the same point sizes and gaps, so the drawn row fits the
 * hinted width.
 */
#include "Tavrin_Kelvane/Render/BarPicture.hpp"

#include "Tavrin_Kelvane/MenuBar/TemplateImage.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Render {

namespace {

// Pixels divided by the image's pixel ratio: 36 pixels at ratio 2 make 18 units.
QSizeF pointSize(const QImage& image) { return image.deviceIndependentSize(); }

}  // namespace

BarPicture::BarPicture(std::vector<QImage> images, double spacing, QWidget* parent)
    : QWidget(parent), images_(std::move(images)), spacing_(spacing) {
    // A null image has no width but would still add a gap.
    std::erase_if(images_, [](const QImage& image) { return image.isNull(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF BarPicture::contentSize() const {
    QSizeF size;
    for (const QImage& image : images_) {
        const QSizeF item = pointSize(image);
        size.setWidth(size.width() + item.width());
        size.setHeight(std::max(size.height(), item.height()));
    }
    // Three images have two gaps. The check also keeps the unsigned size() - 1 from wrapping when
    // there are none.
    if (images_.size() > 1) size.setWidth(size.width() + spacing_ * static_cast<double>(images_.size() - 1));
    return size;
}

QSize BarPicture::sizeHint() const {
    const QSizeF content = contentSize();
    // Rounded up before the margins are added: a width of 40.5 gives 41 + 16 = 57.
    return QSize(static_cast<int>(std::ceil(content.width())) + 2 * sideMargin,
                 static_cast<int>(std::ceil(content.height())) + 2 * topMargin);
}

void BarPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor foreground = palette().color(QPalette::WindowText);
    const double middle = height() / 2.0;
    double x = sideMargin;
    for (const QImage& image : images_) {
        const QSizeF item = pointSize(image);
        painter.drawImage(QRectF(QPointF(x, middle - item.height() / 2), item), templateImage(image, foreground));
        x += item.width() + spacing_;
    }
}

}  // namespace Render
