#pragma once
// A small filled circle in a card colour: the dot before a row's label, a verdict or a
// pressure word.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

#include <QWidget>

namespace Cards {

class DotMark : public QWidget {
public:
    DotMark(int side, QWidget* parent);
    void set(CardColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CardColor color_ = CardColor::green;
};

}  // namespace Cards
