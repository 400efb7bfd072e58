// A time of day in the short style of a locale: hours and minutes as that locale writes
// them ("14:05", "2:05 PM"), never seconds, also where the locale's own short form keeps
// them (the C locale's is "HH:mm:ss"); and a moment as its abbreviated date and that time.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace TavrinDesign {

// The locale's short time format with its seconds (and the separator before them) left out.
QString shortTimeFormat(const QLocale& locale = QLocale());
// `time` written in that format.
QString shortTimeText(const QTime& time, const QLocale& locale = QLocale());
// The day, the abbreviated month and the year, then the short time: "15 янв. 2027, 08:00".
QString abbreviatedDateTimeText(const QDateTime& moment, const QLocale& locale = QLocale());

}  // namespace TavrinDesign
