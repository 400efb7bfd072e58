#include "Tavrin_Kelvane/LoadStatus/TimeOfDay.hpp"

#include "TavrinDesign/ShortTime.hpp"

#include <QDateTime>

#include <chrono>

QString shortTimeOfDay(Date date, const QLocale& locale) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return TavrinDesign::shortTimeText(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), locale);
}
