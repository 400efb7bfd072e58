#pragma once
// The lines of the hidden diagnostics besides the classifier's own text.

#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <string>

namespace tavvan {

// "quillo: ADDRESS (AGENT, NAME)", without ", NAME" when the terminal has no name, and
// ", started from Kelvane" after it for a terminal this product started.
std::string quilloLine(const QuilloTerminal& terminal);

// The shortest decimal text that reads back as the same double: "45.5", "1200.0"
// (always with a point), and with an exponent below 0.0001 or from 2^53 up ("1e-05",
// "1e+16").
std::string shortestNumber(double value);

}  // namespace tavvan
