#pragma once
// The sensors card (temperatures hottest first, the rest folded under "Ещё датчиков",
// passive cooling, the system's heat rating), the fans card (the fan bars and the fan
// controls) and the devices card (each device's battery levels).

#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"

class QToolButton;

namespace Cards {

class SensorsCard final : public StackCard {
public:
    explicit SensorsCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
    // The "Ещё датчиков" toggle, when shown.
    QToolButton* moreButton() const;
};

class FansCard final : public StackCard {
public:
    explicit FansCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

class DevicesCard final : public StackCard {
public:
    explicit DevicesCard(QWidget* parent = nullptr);
    void present(const CardInputs& inputs) override;
};

}  // namespace Cards
