#pragma once
// Energy figures as the owner reads them: kilowatt-hours from 1 kWh up, watt-hours
// below, in the locale's decimal notation without grouping.

#include <string>

namespace PowerFigures {

struct EnergyNumber {
    std::string text;
    bool kilowattHours = false;  // the unit the caller appends: kWh when true, Wh when false

    friend bool operator==(const EnergyNumber&, const EnergyNumber&) = default;
};

// `kwh` with 2 fraction digits below 10 kWh, 1 below 100, none above; under 1 kWh as
// watt-hours with 1 fraction digit below 10 Wh and none above.
EnergyNumber energyNumber(double kwh, const std::string& locale);

// The number with exactly `digits` fraction digits, ties to even, no grouping, in the
// locale's decimal notation.
std::string decimal(double value, int digits, const std::string& locale);

}  // namespace PowerFigures
