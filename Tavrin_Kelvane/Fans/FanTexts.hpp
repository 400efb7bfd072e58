#pragma once
// The texts of fan speeds wherever fans are shown.

#include <string>

// A speed rounded to the nearest whole number (halves away from zero), grouped as the
// current locale groups digits, then " об/мин": "1,235 об/мин". A speed that is not a
// finite number, or too large for a whole number, shows "— об/мин".
std::string formatRPM(double rpm);
