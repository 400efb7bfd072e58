#pragma once
// Dates as the quota report shows them: abbreviated weekday and 24-hour time ("EEE
// HH:mm"), in the user's locale and time zone.

#include "Platform/Clock.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The locale the user's dates are written in: LC_ALL, else LC_TIME, else LANG, without
// its encoding and modifier ("de_DE.UTF-8" is "de_DE"); "en_US_POSIX" for C, POSIX or
// none.
std::string timeLocale(const std::function<std::optional<std::string>(const char*)>& variable);

class WeekdayTime {
public:
    // Made once per report: this process's locale and time zone.
    WeekdayTime();
    WeekdayTime(const std::string& locale, const std::string& zone);
    ~WeekdayTime();
    WeekdayTime(const WeekdayTime&) = delete;
    WeekdayTime& operator=(const WeekdayTime&) = delete;

    // "Mon 17:00"; empty when the date cannot be written.
    std::string operator()(Date date) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> formatter_;
};
