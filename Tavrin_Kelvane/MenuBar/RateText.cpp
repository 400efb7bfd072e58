/*
 * Shortens a byte rate by testing thresholds from the largest down.
 */
#include "Tavrin_Kelvane/MenuBar/RateText.hpp"

#include "VantorCore/Advisor/NumberText.hpp"

#include <cmath>

namespace {
constexpr double kibibyte = 1024.0;
constexpr double mebibyte = 1048576.0;
}  // namespace

std::string rateText(double r) {
    // Infinity would otherwise pass the first threshold.
    if (!std::isfinite(r)) return "0";
    if (r >= 100 * mebibyte) return NumberText::fixed0(r / mebibyte) + "M";
    // 1572864 / 1048576 gives "1.5M".
    if (r >= mebibyte) return NumberText::fixed1(r / mebibyte) + "M";
    if (r >= kibibyte) return NumberText::fixed0(r / kibibyte) + "K";
    return "0";
}
