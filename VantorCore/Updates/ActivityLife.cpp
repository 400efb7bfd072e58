/*
 * Takes blanks off both ends, then a unit letter off the back, and multiplies what is left by the
 * unit's seconds: "1.5h" gives 5400 and "45" gives 2700.
 */
#include "VantorCore/Updates/ActivityLife.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace NotchActivities {

std::optional<double> life(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    double unit = 60;
    // Setting this bit turns a capital ASCII letter into its small one.
    const char last = static_cast<char>(text.back() | 0x20);
    if (last == 's' || last == 'm' || last == 'h') {
        unit = last == 's' ? 1 : last == 'm' ? 60 : 3600;
        text.remove_suffix(1);
    } else if (text.back() < '0' || text.back() > '9') {
        return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The number must use up the whole text, so "45 m" and "1e3" fail. from_chars also reads "inf"
    // and "nan", which the finite test turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value * unit;
}

}  // namespace NotchActivities
