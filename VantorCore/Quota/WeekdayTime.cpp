/*
 * Chooses a locale from the environment and writes dates with one ICU formatter made in the
 * constructor. If that formatter cannot be made, the object stays usable and returns empty text.
 */
#include "VantorCore/Quota/WeekdayTime.hpp"

#include "Platform/Environment.hpp"
#include "VantorCore/Quota/SystemZone.hpp"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

std::string timeLocale(const std::function<std::optional<std::string>(const char*)>& variable) {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        std::optional<std::string> value = variable(name);
        // A variable that is set but empty counts as unset, and the next one is asked.
        if (!value || value->empty()) continue;
        std::string locale = value->substr(0, value->find_first_of(".@"));
        // ".UTF-8" leaves nothing before the dot and ends here too, without a look at the next
        // variable.
        if (locale.empty() || locale == "C" || locale == "POSIX") return "en_US_POSIX";
        return locale;
    }
    return "en_US_POSIX";
}

struct WeekdayTime::Formatter {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

WeekdayTime::WeekdayTime() : WeekdayTime(timeLocale(Environment::variable), SystemZone::identifier()) {}

WeekdayTime::WeekdayTime(const std::string& locale, const std::string& zone) : formatter_(std::make_unique<Formatter>()) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEE HH:mm"),
                                                          icu::Locale::createCanonical(locale.c_str()), status);
    if (U_FAILURE(status)) return;
    // The formatter owns the zone from here on.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    formatter_->format = std::move(format);
}

// Defaulted here because unique_ptr needs the complete Formatter to delete it.
WeekdayTime::~WeekdayTime() = default;

std::string WeekdayTime::operator()(Date date) const {
    if (!formatter_->format) return {};
    icu::UnicodeString text;
    formatter_->format->format(Clock::secondsSince1970(date) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}
