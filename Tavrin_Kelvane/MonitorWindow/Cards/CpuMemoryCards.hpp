#pragma once
// The processor card (rings of load and temperature, the 1-minute load, the history with
// the cores, the detail rows and the busiest apps) and the memory card (ring, summary and
// pressure, the split bar, the history, the detail rows and the largest apps).

#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"

namespace Cards {

class CpuCard final : public StackCard {
public:
    explicit CpuCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

class MemoryCard final : public StackCard {
public:
    explicit MemoryCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

}  // namespace Cards
