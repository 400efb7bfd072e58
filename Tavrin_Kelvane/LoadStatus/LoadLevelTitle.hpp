#pragma once
// The headline of a load level, as the owner reads it.

#include "VantorCore/Advisor/LoadLevel.hpp"

#include <string>

// "Нагрузка в норме", "Мак занят", "Мак перегружен" or "Критическая нагрузка".
std::string title(LoadLevel level);
