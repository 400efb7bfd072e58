#pragma once
// The power card: the battery with its charge ring and time estimate, a UPS when one is
// attached, the power draw with its history, and the battery's condition. The power
// history's glances stand under the UPS block and in the draw section; they are made once
// per card and kept across redraws.

#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"

namespace Cards {

class PowerCard final : public StackCard {
public:
    explicit PowerCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

}  // namespace Cards
