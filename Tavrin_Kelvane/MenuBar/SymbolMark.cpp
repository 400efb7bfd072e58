/*
 * Fills an outline with one colour in a fixed square, painting through a cache.
 */
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"

#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"

#include <QPainter>

SymbolMark::SymbolMark(std::function<QPainterPath(const QRectF&)> drawing, QColor color, int side, QWidget* parent)
    : QWidget(parent), drawing_(std::move(drawing)), color_(color) {
    setFixedSize(side, side);
}

// The lambda holds only the view, so the characters behind barSymbol must live as long as the
// mark.
SymbolMark::SymbolMark(std::string_view barSymbol, QColor color, int side, QWidget* parent)
    : SymbolMark([barSymbol](const QRectF& box) { return BarSymbols::path(barSymbol, box); }, color, side, parent) {}

void SymbolMark::setColor(QColor color) {
    if (color == color_) return;
    color_ = color;
    // The paint call passes no content hash, so a new colour has to drop the picture explicitly.
    picture_.invalidate();
    update();
}

void SymbolMark::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(drawing_(QRectF(rect())), color_);
    });
}
