#pragma once
// The line under a simulator device's name: who holds it and its size.

#include "VantorCore/Simulators/SimLedger.hpp"

#include <string>

namespace SimulatorRows {

// "ваш", "ИИ, в задаче" or "ИИ, вне очереди", then " · " and the size in memory style.
std::string detail(const SimLedger::Device& device, char decimalSeparator);

// "Не выключился: " and the device name.
std::string failed(const std::string& name);

}  // namespace SimulatorRows
