#pragma once
// A small symbol of our own drawings, filled with one colour, in a square frame.

#include "TavrinDesign/PaintCache.hpp"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <string_view>

class SymbolMark : public QWidget {
public:
    // Draws the outline `drawing` makes for a box.
    SymbolMark(std::function<QPainterPath(const QRectF&)> drawing, QColor color, int side, QWidget* parent);
    // A symbol of the menu bar's set (BarSymbols), by its name.
    SymbolMark(std::string_view barSymbol, QColor color, int side, QWidget* parent);

    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QPainterPath(const QRectF&)> drawing_;
    QColor color_;
    TavrinDesign::PaintCache picture_;
};
