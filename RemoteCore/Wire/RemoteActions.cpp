/*
 * Builds the id of an action log line and the label of an assistant caller.
 */
#include "RemoteCore/Wire/RemoteActions.hpp"

#include "VantorCore/Text/LocaleContains.hpp"

#include <charconv>

std::string RemoteAction::id() const {
    // Shortest exact decimal, always with a fraction: 30.0, 1767225600.5.
    char buffer[40];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Clock::secondsSince1970(date));
    std::string seconds(buffer, end);
    // to_chars writes 30.0 as "30", so the fraction is added here; a text with an exponent stays
    // unchanged.
    if (seconds.find_first_of(".e") == std::string::npos) seconds += ".0";
    return seconds + "-" + name;
}

std::string assistantCallerLabel(const std::string& name) {
    if (name.empty()) return "Claude";
    if (Text::localeContains(name, "claude")) return name;
    return "Claude (" + name + ")";
}
