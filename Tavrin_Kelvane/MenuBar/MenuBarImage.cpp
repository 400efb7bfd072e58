/*
 * Turns menu-bar content into transparent images with black marks. Each public function builds a
 * label item or a row of them, and the render step allocates a canvas of the item's width and the
 * fixed bar height, then lets the item draw itself. Failure to get a canvas or a painter comes
 * back as a null image.
 */
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"

#include "Tavrin_Kelvane/MenuBar/BarPartView.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"

#include <QPainter>

#include <cmath>
#include <variant>

namespace {

// Texts are measured and drawn at 96 dots per inch, one point to a logical pixel.
constexpr int dotsPerMeter = 3780;

// Rounding up keeps a fractional edge: a width of 30.2 needs 60.4 pixels and gets 61.
QImage canvas(QSizeF size) {
    QImage image(static_cast<int>(std::ceil(size.width() * menuBarScale)),
                 static_cast<int>(std::ceil(size.height() * menuBarScale)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // From here painters work in logical units, so a 60 by 40 pixel image is drawn on as 30 by 20.
    image.setDevicePixelRatio(menuBarScale);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds uninitialised memory, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    return image;
}

QImage render(const LabelItem& content) {
    const QSizeF size(content.size.width(), menuBarHeight);
    QImage image = canvas(size);
    if (image.isNull()) return {};
    QPainter painter;
    if (!painter.begin(&image)) return {};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    // Content 14 high starts at (20 - 14) / 2 = 3.
    content.draw(painter, QRectF(QPointF(0, (menuBarHeight - content.size.height()) / 2), content.size));
    painter.end();
    return image;
}

}  // namespace

QImage menuBarImage(std::optional<LoadLevel> level, const std::vector<BarPart>& parts) {
    // Nothing is drawn on this one; it lends text measuring the same resolution as the final
    // canvas.
    const QImage measure = canvas(QSizeF(1, 1));
    std::vector<LabelItem> items;
    if (level) items.push_back(labelSymbol(gaugeSymbol(level), symbolSide(labelFontPoints)));
    for (const BarPart& part : parts) items.push_back(barPartItem(part, measure));
    return render(labelRow(std::move(items), menuBarSpacing));
}

QImage symbolImage(std::string_view name) { return render(labelSymbol(name, symbolSide(labelFontPoints))); }

QImage titleImage(std::string_view icon, const QString& title) {
    const QImage measure = canvas(QSizeF(1, 1));
    return render(labelRow({labelSymbol(icon, symbolSide(labelFontPoints)), labelText(title, labelFont(labelFontPoints), measure)},
                           menuBarSpacing));
}

QImage labelImage(const BarLabel& label) {
    if (const QImage* image = std::get_if<QImage>(&label.content)) return *image;
    if (const auto* symbol = std::get_if<SymbolContent>(&label.content)) return symbolImage(symbol->symbol);
    const auto& title = std::get<TitleContent>(label.content);
    return titleImage(title.icon, QString::fromStdString(title.title));
}
