#include "Tavrin_Kelvane/Fans/FanTexts.hpp"

#include <QLocale>

#include <cmath>

std::string formatRPM(double rpm) {
    const std::string unit = " об/мин";
    if (!std::isfinite(rpm) || std::fabs(rpm) >= 1e15) return "—" + unit;
    return QLocale().toString(static_cast<qlonglong>(std::round(rpm))).toStdString() + unit;
}
