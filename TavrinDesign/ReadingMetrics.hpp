// The sizes and texts of one big reading: the number's size from the reading size and
// the text scale, the unit a third of it but never below 12, how far the number may
// shrink to fit, and what assistive technologies read as its value.
#pragma once

#include "TavrinDesign/DesignTokens.hpp"

#include <QString>

#include <optional>

namespace TavrinDesign {

struct ReadingMetrics {
    double numberPoints = 0.0;
    double unitPoints = 0.0;
};

inline constexpr double minimumUnitPoints = 12.0;
// The smallest share of its size the number shrinks to before it is cut.
inline constexpr double minimumNumberScale = 0.6;

ReadingMetrics readingMetrics(TavrinTokens::Reading size, double textScale = 1.0);

// The factor, from 0.6 to 1, by which a number `needed` wide is shrunk to fit `offered`.
double numberShrink(double needed, double offered);

// The value text and the unit joined by one space, or the value text alone.
QString readingValueText(const QString& value, const std::optional<QString>& unit);

}  // namespace TavrinDesign
