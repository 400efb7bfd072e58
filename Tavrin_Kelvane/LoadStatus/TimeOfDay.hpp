#pragma once
// A date as the time of day in the short style of a locale, without the date and without
// seconds: "14:05", "2:05 PM".

#include "Platform/Clock.hpp"

#include <QLocale>
#include <QString>

QString shortTimeOfDay(Date date, const QLocale& locale = QLocale());
