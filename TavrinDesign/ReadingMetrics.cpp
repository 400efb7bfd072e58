/*
 * Computes the sizes, the shrink factor and the spoken text of a reading from plain values,
 * without a widget.
 */
#include "TavrinDesign/ReadingMetrics.hpp"

#include <algorithm>

namespace TavrinDesign {

ReadingMetrics readingMetrics(TavrinTokens::Reading size, double textScale) {
    const double number = TavrinTokens::points(size) * textScale;
    // A number of 48 points gets a unit of 16; one of 30 would get 10 and is given 12.
    return {number, std::max(minimumUnitPoints, number / 3.0)};
}

double numberShrink(double needed, double offered) {
    // The negated comparison also sends NaN here, leaving the number at full size.
    if (!(needed > offered)) return 1.0;
    if (!(offered > 0.0)) return minimumNumberScale;
    return std::max(minimumNumberScale, offered / needed);
}

QString readingValueText(const QString& value, const std::optional<QString>& unit) {
    if (!unit) return value;
    return value + u' ' + *unit;
}

}  // namespace TavrinDesign
