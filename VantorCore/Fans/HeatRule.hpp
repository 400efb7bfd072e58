#pragma once
// When the "hot" preset counts the processor as hot: on at the threshold, off again only
// once it has cooled to the threshold less the hysteresis.

#include <optional>

namespace HeatRule {

// Off without a temperature.
bool active(bool was, std::optional<double> celsius, double threshold);

}  // namespace HeatRule
