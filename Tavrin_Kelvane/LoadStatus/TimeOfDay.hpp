#pragma once
// A date as the time of day in the short style of a locale, without the date: "14:05".

#include "Platform/Clock.hpp"

#include <QLocale>
#include <QString>

QString shortTimeOfDay(Date date, const QLocale& locale = QLocale());
