#pragma once
// Readings for the lending tests.

#include "VantorCore/Lending/LendInputs.hpp"

// The owner away (idle ten minutes, screen unlocked), on mains, lid open, cool, no
// memory pressure, no own work.
inline LendInputs ownerAway() {
    LendInputs in;
    in.idleSeconds = 600;
    in.onAC = true;
    in.lidOpen = true;
    in.thermal = Thermal::nominal;
    in.memoryPressure = MemoryPressureLevel::normal;
    in.idleThresholdMinutes = 5;
    in.allowed = true;
    return in;
}
