/*
 * Breaks a time down into local calendar fields and formats them, giving "?" when the conversion
 * fails.
 */
#include "tavvan/LocalTime.hpp"

#include <chrono>
#include <ctime>

namespace tavvan {

std::string localTime(Date date, const char* pattern) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    if (::localtime_r(&seconds, &parts) == nullptr) return "?";
    char text[64];
    // The length is 0 when the text exceeds 63 characters, which yields an empty string.
    const std::size_t length = std::strftime(text, sizeof text, pattern, &parts);
    return std::string(text, length);
}

}  // namespace tavvan
