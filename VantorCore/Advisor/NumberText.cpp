/*
 * Writes doubles as text through std::to_chars, which ignores the locale, and converts them to int
 * within range. Two helpers do the work, while the public functions choose the rounding and the
 * precision.
 */
#include "VantorCore/Advisor/NumberText.hpp"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

std::string fixed(double value, int precision) {
    if (!std::isfinite(value)) return "?";
    if (value == 0) value = 0;  // a whole zero is "0", never "-0"
    char buffer[400];  // room for the largest double written in full
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (ec != std::errc{}) return "?";
    return std::string(buffer, end);
}

int clamped(double whole) {
    if (std::isnan(whole)) return 0;
    // The limits are tested before the cast, because converting a double outside the range of int
    // is undefined; infinities end here too.
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}

}  // namespace

namespace NumberText {

std::string fixed0(double value) { return fixed(value, 0); }

std::string fixed1(double value) { return fixed(value, 1); }

// Truncating -0.4 gives a negative zero, which fixed then writes as "0".
std::string truncated(double value) { return fixed(std::trunc(value), 0); }

std::string rounded(double value) { return fixed(std::round(value), 0); }

int truncatedInt(double value) { return clamped(std::trunc(value)); }

int roundedInt(double value) { return clamped(std::round(value)); }

}  // namespace NumberText
