#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"

#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"

#include <QPainter>

SymbolMark::SymbolMark(std::string_view name, QColor color, QWidget* parent)
    : QWidget(parent), name_(name), color_(color) {
    setFixedSize(side, side);
}

void SymbolMark::setColor(QColor color) {
    color_ = color;
    update();
}

void SymbolMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(BarSymbols::path(name_, QRectF(rect())), color_);
}
