#pragma once
// The words, symbols and colours of the four load lanes the trace and the verdict show:
// 0 normal, 1 busy, 2 overloaded, 3 and above critical (below 0 counts as 0).

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/Symbols.hpp"

#include <QString>

#include <vector>

namespace LaneWords {

inline constexpr int laneCount = 4;

// "Нормально", "Занят", "Перегружен", "Критично".
QString title(int lane);
// "норма", "занят", "перегружен", "критично": the trace's lane names, lane 0 first.
const std::vector<QString>& names();
TavrinDesign::Symbol symbol(int lane);
TavrinDesign::AdaptiveColor color(int lane);

}  // namespace LaneWords
