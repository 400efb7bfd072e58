/*
 * Turns a written reset time such as "Jan 9 at 5pm (Europe/Berlin)" into a point in time. A known
 * zone name in brackets replaces the system zone, the words before " at " give month and day, and
 * the rest gives the clock time. What the text leaves out is taken from now as seen in that zone.
 * A result too far in the past then moves on by a day, or by a year when the text named a date.
 */
#include "Platform/TextFile.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/QuotaText.hpp"
#include "VantorCore/Quota/SystemZone.hpp"
#include "VantorCore/Text/Lowered.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <array>
#include <climits>
#include <memory>

namespace {

// Holds a 24-hour time once timeOf is done; the minute is not limited to 59.
struct Clock12 {
    int hour = 0;
    int minute = 0;
};

// A whole number as Claude writes one: an optional sign and digits, nothing else.
std::optional<long long> whole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // A second plus sign is refused here, so "++5" is no number.
    if (text.empty() || text.front() == '+') return std::nullopt;
    return TextFile::wholeNumber<long long>(text);
}

// `zone` when the platform's zone database knows it.
std::unique_ptr<icu::TimeZone> knownZone(const std::string& id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    icu::UnicodeString found;
    // For an id it does not know, ICU returns a placeholder zone rather than null, so the id has
    // to be compared as well.
    if (!zone || zone->getID(found) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return nullptr;
    return zone;
}

// "Jan", "January", "jan." as 1 to 12; the first three characters decide.
std::optional<int> monthOf(std::string_view word) {
    static const std::array<const char*, 12> names{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string lowered = Text::lowered(std::string(word));
    for (std::size_t index = 0; index < names.size(); ++index)
        if (lowered.size() >= 3 && lowered.compare(0, 3, names[index]) == 0) return static_cast<int>(index) + 1;
    return std::nullopt;
}

bool isPunctuation(std::string_view text) { return u_ispunct(static_cast<UChar32>(Utf8::decodeFirst(text).value)); }

// The day word without punctuation at either end: "9," reads as 9.
std::optional<int> dayOf(std::string_view word) {
    while (!word.empty() && isPunctuation(word)) word.remove_prefix(Utf8::decodeFirst(word).length);
    while (!word.empty()) {
        // Steps back over continuation bytes to the start of the last code point, so that a
        // multi-byte punctuation mark goes as a whole.
        std::size_t start = word.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80) --start;
        if (!isPunctuation(word.substr(start))) break;
        word = word.substr(0, start);
    }
    const std::optional<long long> day = whole(word);
    // Guards the cast only; whether the month has such a day is not checked here.
    if (!day || *day < INT_MIN || *day > INT_MAX) return std::nullopt;
    return static_cast<int>(*day);
}

// "5pm", "5:30 PM", "17:30", "12am": the hour (0...24) and minute on a 24-hour clock.
std::optional<Clock12> timeOf(std::string_view text) {
    // Without spaces and in lower case, "5:30 PM" becomes "5:30pm" and the suffix test needs one
    // form only.
    std::string time;
    for (char c : Text::lowered(std::string(text)))
        if (c != ' ') time += c;
    const bool pm = time.ends_with("pm");
    const bool am = time.ends_with("am");
    if (pm || am) time.resize(time.size() - 2);
    const std::vector<std::string_view> pieces = TextFile::words(time, ":");
    if (pieces.empty()) return std::nullopt;
    const std::optional<long long> hour = whole(pieces[0]);
    if (!hour || *hour < 0 || *hour > 24) return std::nullopt;
    // A minute that is missing or is not a whole number ends up as 0, while an unreadable hour
    // ends the parse.
    std::optional<long long> minute = pieces.size() > 1 ? whole(pieces[1]) : std::nullopt;
    if (minute && (*minute < INT_MIN / 2 || *minute > INT_MAX / 2)) return std::nullopt;
    Clock12 out{static_cast<int>(*hour), minute ? static_cast<int>(*minute) : 0};
    // 5pm becomes 17, 12pm stays 12 and 12am becomes 0; an hour already above 12 is left as it is.
    if (pm && out.hour < 12) out.hour += 12;
    else if (am && out.hour == 12) out.hour = 0;
    return out;
}

// ICU counts in milliseconds, Clock in seconds.
UDate udate(Date date) { return Clock::secondsSince1970(date) * 1000.0; }

}  // namespace

std::optional<Date> AIQuota::resetDate(std::string_view text, Date now) {
    return resetDate(text, now, SystemZone::identifier());
}

std::optional<Date> AIQuota::resetDate(std::string_view input, Date now, const std::string& systemZone) {
    std::string_view text = QuotaText::trimmed(input);

    std::unique_ptr<icu::TimeZone> zone = knownZone(systemZone);
    if (!zone) zone.reset(icu::TimeZone::getGMT()->clone());
    const std::size_t open = text.rfind('(');
    const std::size_t close = text.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
        // An unknown name leaves the system zone in force; the bracketed part is cut off either
        // way.
        if (std::unique_ptr<icu::TimeZone> named = knownZone(std::string(text.substr(open + 1, close - open - 1))))
            zone = std::move(named);
        text = QuotaText::trimmed(text.substr(0, open));
    }

    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, hence the release.
    icu::GregorianCalendar calendar(zone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return std::nullopt;

    std::optional<int> month;
    std::optional<int> day;
    std::string_view timeText = text;
    const std::size_t at = text.find(" at ");
    const bool dated = at != std::string_view::npos;
    if (dated) {
        const std::vector<std::string_view> words = TextFile::words(text.substr(0, at), " ");
        // Month and day are both required; words after the second are ignored.
        if (words.size() < 2) return std::nullopt;
        month = monthOf(words[0]);
        if (!month) return std::nullopt;
        day = dayOf(words[1]);
        if (!day) return std::nullopt;
        timeText = text.substr(at + 4);
    }
    const std::optional<Clock12> time = timeOf(timeText);
    if (!time) return std::nullopt;

    // Today's date depends on the zone: at 23:30 UTC it is already the next day in Berlin.
    calendar.setTime(udate(now), status);
    const int year = calendar.get(UCAL_EXTENDED_YEAR, status);
    // ICU numbers months from 0, this code from 1; the set call below subtracts the 1 again.
    const int monthNow = calendar.get(UCAL_MONTH, status) + 1;
    const int dayNow = calendar.get(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Removes the fields left over from now, milliseconds included, so that only the values set
    // below count.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, year);
    calendar.set(UCAL_MONTH, month.value_or(monthNow) - 1);
    calendar.set(UCAL_DATE, day.value_or(dayNow));
    // Hour 24 is carried by the lenient calendar into midnight of the next day.
    calendar.set(UCAL_HOUR_OF_DAY, time->hour);
    calendar.set(UCAL_MINUTE, time->minute);
    calendar.set(UCAL_SECOND, 0);
    UDate built = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;

    const UDate current = udate(now);
    // A date gets a day of grace (86,400,000 ms), so a reset that passed an hour ago does not jump
    // a year. On Dec 30, "Jan 2 at 5pm" first lands almost a year back and moves to next January.
    // Without a date there is no grace: "5pm" read at 18:00 means tomorrow.
    if (dated ? built < current - 86400000.0 : built < current) {
        UErrorCode rolled = U_ZERO_ERROR;
        // Adds in calendar fields rather than in fixed hours, so the clock time survives a
        // daylight saving change.
        calendar.add(dated ? UCAL_YEAR : UCAL_DATE, 1, rolled);
        const UDate later = calendar.getTime(rolled);
        if (U_SUCCESS(rolled)) built = later;
    }
    return Clock::fromSecondsSince1970(built / 1000.0);
}
