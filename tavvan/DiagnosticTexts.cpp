/*
 * Formats a terminal's description and a floating-point number as text for the diagnostics.
 */
#include "tavvan/DiagnosticTexts.hpp"

#include <charconv>
#include <cmath>

namespace tavvan {

std::string quilloLine(const QuilloTerminal& terminal) {
    std::string line = "quillo: " + terminal.address + " (" + terminal.agent;
    // A missing name and an empty one read the same, so no dangling comma is printed.
    if (terminal.name && !terminal.name->empty()) line += ", " + *terminal.name;
    line += ")";
    if (terminal.vantor == true) line += ", started from Kelvane";
    return line;
}

std::string shortestNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const double magnitude = std::fabs(value);
    // Zero is named apart because it lies below the lower bound. So 0 gives "0.0", while 0.00005
    // goes to the exponent form as "5e-05".
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    // Wide enough for any double in either form.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, written.ptr);
    // Fixed form writes 1200 without a point; this makes it "1200.0".
    if (plain && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace tavvan
