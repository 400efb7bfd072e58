#pragma once
// A small filled circle in a card colour: the dot before a row's label, a verdict or a
// pressure word.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/SmallViews/ColorDot.hpp"

namespace Cards {

class DotMark : public ColorDot {
public:
    DotMark(int side, QWidget* parent);
    void set(CardColor color);

private:
    CardColor color_ = CardColor::green;
};

}  // namespace Cards
