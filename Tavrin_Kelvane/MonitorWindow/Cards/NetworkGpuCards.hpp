#pragma once
// The network card (the rates, their history and totals, the VPN's place, the latency
// with its bars, the public address with the only button of the card, and a section per
// connection) and the GPU card (load and temperature rings, history, chip).

#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"

namespace Cards {

class NetworkCard final : public StackCard {
public:
    explicit NetworkCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

class GpuCard final : public StackCard {
public:
    explicit GpuCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

}  // namespace Cards
