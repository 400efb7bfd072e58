/*
 * Paints a named outline from PopoverSymbols::path() in the colour of its tint. The colour is
 * looked up in paintEvent() and not stored, so set() has only to record name and tint and ask for
 * a repaint.
 */
#include "Tavrin_Kelvane/System/PopoverSymbol.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/System/PopoverSymbols.hpp"

#include <QPainter>

#include <algorithm>

PopoverSymbol::PopoverSymbol(std::string_view name, Tint tint, int width, int height, QWidget* parent)
    : QWidget(parent), name_(name), tint_(tint) {
    setFixedSize(width, height);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PopoverSymbol::set(std::string_view name, Tint tint) {
    if (name == name_ && tint == tint_) return;
    name_ = name;
    tint_ = tint;
    update();
}

void PopoverSymbol::paintEvent(QPaintEvent*) {
    QColor colour;
    switch (tint_) {
        case Tint::primary: colour = TavrinDesign::primaryForeground(palette()); break;
        case Tint::secondary: colour = TavrinDesign::secondaryForeground(palette()); break;
        case Tint::orange: colour = TavrinDesign::StatusColors::orange.resolved(*this); break;
    }
    const double side = std::min(width(), height());
    // Centres the square in the frame: a width of 14 and a height of 20 give a side of 14 and a
    // box at (0, 3).
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PopoverSymbols::path(name_, box), colour);
}
