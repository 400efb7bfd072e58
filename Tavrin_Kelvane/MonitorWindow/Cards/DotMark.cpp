/*
 * Paints a dot by passing its base a function from palette to colour.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/DotMark.hpp"

namespace Cards {

// Green must match color_'s default, which set compares against.
DotMark::DotMark(int side, QWidget* parent)
    : ColorDot(side, [](const QPalette& palette) { return resolve(CardColor::green, palette); }, parent) {}

void DotMark::set(CardColor color) {
    if (color == color_) return;
    color_ = color;
    setColor([color](const QPalette& palette) { return resolve(color, palette); });
}

}  // namespace Cards
