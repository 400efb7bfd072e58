/*
 * Renders an action's row key from its own fields, with number formatting that ignores the locale.
 */
#include "VantorCore/Store/Action.hpp"

#include <charconv>

namespace VantorStore {

std::string Action::id() const {
    char buffer[64];
    double seconds = Clock::secondsSince1970(date);
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    // Seconds too long for the buffer become "0", then "0.0" below.
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    if (text.find('.') == std::string::npos) text += ".0";
    return text + "-" + std::to_string(pid) + "-" + kind + "-" + name;
}

}  // namespace VantorStore
