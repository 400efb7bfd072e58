#include "VantorCore/Text/NoticeTimes.hpp"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <utility>

namespace NoticeTimes {

namespace {

std::string formatted(Date date, const icu::UnicodeString& pattern, const icu::Locale& locale,
                      const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    icu::UnicodeString text;
    format.format(Clock::secondsSince1970(date) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Year and day of the year of `date` in `zone`; nothing when ICU cannot say.
std::optional<std::pair<int, int>> day(Date date, const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), status);
    if (U_FAILURE(status)) return std::nullopt;
    calendar.setTime(Clock::secondsSince1970(date) * 1000.0, status);
    const int year = calendar.get(UCAL_YEAR, status);
    const int dayOfYear = calendar.get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    return std::pair{year, dayOfYear};
}

}  // namespace

std::string clockTime(Date date, Date now, const std::string& zone) {
    std::optional<std::pair<int, int>> a = day(date, zone), b = day(now, zone);
    const bool sameDay = a && b && *a == *b;
    return formatted(date, sameDay ? "HH:mm" : "dd.MM HH:mm", icu::Locale("en_US_POSIX"), zone);
}

std::string weekdayTime(Date date, const std::string& locale, const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icu::Locale::createCanonical(locale.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status) || !generator) return {};
    icu::UnicodeString pattern = generator->getBestPattern("EEEjm", status);
    if (U_FAILURE(status)) return {};
    return formatted(date, pattern, where, zone);
}

}  // namespace NoticeTimes
