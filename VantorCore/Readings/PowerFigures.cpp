/*
 * Formats energy amounts by first picking the unit and digit count from the size, then handing the
 * number to ICU for the locale's notation, with a plain C format when ICU gives no formatter.
 */
#include "VantorCore/Readings/PowerFigures.hpp"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>

namespace PowerFigures {

EnergyNumber energyNumber(double kwh, const std::string& locale) {
    // 12.34 kWh gets one digit, "12.3" in an English locale; 0.0042 kWh becomes 4.2 Wh.
    if (kwh >= 1) return {decimal(kwh, kwh < 10 ? 2 : kwh < 100 ? 1 : 0, locale), true};
    const double wh = kwh * 1000;
    return {decimal(wh, wh < 10 ? 1 : 0, locale), false};
}

std::string decimal(double value, int digits, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::createFromName(locale.c_str()), status));
    if (U_FAILURE(status) || !format) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
        return buffer;
    }
    format->setGroupingUsed(false);
    // Equal minimum and maximum keep trailing zeros: 2.5 with two digits gives "2.50".
    format->setMinimumFractionDigits(digits);
    format->setMaximumFractionDigits(digits);
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    icu::UnicodeString out;
    format->format(value, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace PowerFigures
