#pragma once
// What takes points off the machine's health: the score out of 100 and one line per
// deduction, or "Всё в порядке". It is `width` wide, or as wide as its title needs.

#include "VantorCore/Readings/Health.hpp"

#include <QWidget>

class HealthDetails : public QWidget {
public:
    static constexpr int width = 260;

    explicit HealthDetails(const Health& health, QWidget* parent = nullptr);
};
