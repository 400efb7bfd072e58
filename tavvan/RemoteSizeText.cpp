/*
 * Formats a byte count as short text in binary units, with Russian unit names and a decimal comma
 * on request.
 */
#include "tavvan/RemoteAnswers.hpp"

#include <algorithm>
#include <cstdio>

namespace RemoteServices {

std::string sizeText(std::int64_t bytes, bool russian) {
    static const char* const english[] = {"KB", "MB", "GB", "TB"};
    static const char* const cyrillic[] = {"КБ", "МБ", "ГБ", "ТБ"};
    // Anything below 1024 bytes, zero and negatives included, reads as "1 KB".
    double x = static_cast<double>(std::max<std::int64_t>(bytes, 1024)) / 1024;
    int unit = 0;
    while (x >= 1024 && unit < 3) {
        x /= 1024;
        ++unit;
    }
    char number[64];
    // One decimal is shown from MB up while the number is below 100: 1,572,864 bytes give 1536 KB,
    // then "1.5 MB".
    std::snprintf(number, sizeof number, unit > 0 && x < 100 ? "%.1f" : "%.0f", x);
    std::string text = number;
    if (russian)
        for (char& c : text)
            if (c == '.') c = ',';
    return text + " " + (russian ? cyrillic[unit] : english[unit]);
}

}  // namespace RemoteServices
