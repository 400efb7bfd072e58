#include "VantorCore/Text/SizeText.hpp"

namespace Text {

namespace {

constexpr std::int64_t mebibyte = std::int64_t{1} << 20;
constexpr std::int64_t gibibyte = std::int64_t{1} << 30;

// `bytes` in steps of `unit / steps`, rounded as asked; whole-number arithmetic, so a
// size of exactly 1.1 GB stays 11 tenths whichever way it rounds.
std::int64_t inSteps(std::int64_t bytes, std::int64_t unit, std::int64_t steps, Rounding rounding) {
    const std::int64_t rest = bytes % unit * steps;
    std::int64_t count = bytes / unit * steps + rest / unit;
    const std::int64_t left = rest % unit;
    if ((rounding == Rounding::up && left > 0) || (rounding == Rounding::nearest && left * 2 >= unit)) ++count;
    return count;
}

std::string tenths(std::int64_t count) { return std::to_string(count / 10) + "." + std::to_string(count % 10); }

}  // namespace

std::string sizeText(std::int64_t bytes, Rounding rounding) {
    if (bytes <= 0) return "0 MB";
    if (bytes >= gibibyte) return tenths(inSteps(bytes, gibibyte, 10, rounding)) + " GB";
    if (bytes >= 10 * mebibyte) return std::to_string(inSteps(bytes, mebibyte, 1, rounding)) + " MB";
    const std::int64_t count = inSteps(bytes, mebibyte, 10, rounding);
    return count == 0 ? "< 0.1 MB" : tenths(count) + " MB";
}

}  // namespace Text
