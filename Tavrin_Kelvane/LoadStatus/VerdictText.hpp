#pragma once
// The words of the one-line load verdict: the lane's title, then, when there is a detail,
// two spaces and the detail, made of the cause and "с <time of day>" joined by " · ".

#include "Platform/Clock.hpp"

#include <QLocale>
#include <QString>

#include <optional>

namespace VerdictText {

QString detail(const std::optional<QString>& cause, std::optional<Date> since, const QLocale& locale = QLocale());

// The whole line as plain text: "Занят  сборка · с 14:05", or the title alone.
QString line(int lane, const QString& detail);

}  // namespace VerdictText
