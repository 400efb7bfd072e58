/*
 * Writes the Russian lines that describe power use and outages, with dates, durations and figures
 * formatted for a Place. The helpers in the inner namespace turn a Place into an ICU locale and
 * time zone. outageTime asks sameDay how much of a date to write; outageText joins its result with
 * durationText's and hands the line to wordsInOrder for direction. stillRunning steers both the
 * wording of powerStatsText and the decision in shownEstimate. No state is kept between calls, and
 * a failed ICU call ends in a plainer or empty text rather than an error.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "VantorCore/Power/PowerHistory.hpp"
#include "VantorCore/Readings/PowerFigures.hpp"

#include <QLocale>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace powerTextsFile {
namespace {

constexpr double staleAfter = PowerHistory::staleAfter;

// Returns a new zone that the caller owns; the callers here pass it straight to an ICU object that
// adopts it.
icu::TimeZone* textsZone(const PowerTexts::Place& place) {
    if (!place.timeZone.empty()) {
        icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(place.timeZone));
        // ICU answers an ID it does not know with the zone "Etc/Unknown", not with null. That
        // object is deleted and the process's default zone is used instead.
        if (*zone != icu::TimeZone::getUnknown()) return zone;
        delete zone;
    }
    return icu::TimeZone::createDefault();
}

icu::Locale textsLocale(const PowerTexts::Place& place) {
    return place.locale.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(place.locale.c_str());
}

// ICU counts a UDate in milliseconds since 1970, so 1.5 s becomes 1500.0.
UDate textsUDate(Date d) { return Clock::secondsSince1970(d) * 1000.0; }

std::string textsUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Compares year, month and day as the place's zone sees them, not the distance in time: 23:59 and
// 00:01 are two minutes apart yet on different days. One calendar serves both dates, so both are
// read in the same zone.
bool sameDay(Date a, Date b, const PowerTexts::Place& place) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(textsZone(place), status);
    const auto dayOf = [&](Date d) {
        calendar.setTime(textsUDate(d), status);
        return std::vector<int32_t>{calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status),
                                    calendar.get(UCAL_DATE, status)};
    };
    const bool same = dayOf(a) == dayOf(b);
    // A failed calendar counts as "not the same day", which makes outageTime write the date along
    // with the time.
    return U_SUCCESS(status) && same;
}

// Wraps the text in U+2068 and U+2069 (first strong isolate and its end), so a date or duration
// takes its direction from its own letters and does not reorder the words around it.
std::string textsIsolated(const std::string& text) { return "\u2068" + text + "\u2069"; }

// The locale the windows write in, as ICU names it; C is ICU's en_US_POSIX.
std::string localeName(const QLocale& locale) {
    return locale.language() == QLocale::C ? "en_US_POSIX" : locale.name().toStdString();
}

}  // namespace
}  // namespace powerTextsFile

using namespace powerTextsFile;

namespace PowerTexts {

Place currentPlace() { return {localeName(QLocale()), ""}; }

// The locale goes second here, while Place takes it first.
PowerPeriod::Calendar currentCalendar() { return {"", localeName(QLocale())}; }

std::string energyText(double kwh, const Place& place) {
    // The locale passes through ICU first, so an empty name in the place becomes the default
    // locale's real name.
    const PowerFigures::EnergyNumber e = PowerFigures::energyNumber(kwh, textsLocale(place).getName());
    return e.text + (e.kilowattHours ? " кВт·ч" : " Вт·ч");
}

std::string measureTitle(PowerMeasure measure) {
    switch (measure) {
    case PowerMeasure::ups: return "Нагрузка ИБП";
    case PowerMeasure::mac: return "Сам Mac";
    case PowerMeasure::charger: return "От зарядки";
    }
    // Reached only by a value outside the named measures; the title is then empty.
    return "";
}

std::string measureExplanation(PowerMeasure measure) {
    switch (measure) {
    case PowerMeasure::ups: return "Всё, что включено в ИБП: Mac и другие устройства. Без потерь самого ИБП и его зарядки.";
    case PowerMeasure::mac: return "Датчик Mac: весь Mac после его блока питания. Из розетки берётся немного больше.";
    case PowerMeasure::charger: return "Что приходит в MacBook от зарядки, с зарядкой аккумулятора. От аккумулятора: ноль.";
    }
    return "";
}

std::string outageTime(Date date, Date now, const Place& place) {
    const icu::Locale locale = textsLocale(place);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format;
    if (sameDay(date, now, place)) {
        format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    } else {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_SUCCESS(status)) {
            // In an ICU skeleton "j" stands for the locale's preferred hour, so the same request
            // gives a 12-hour or a 24-hour clock, and the generator puts day, month and time in
            // the locale's order.
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("dMMMjmm"), status);
            format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        }
    }
    // Covers both branches: a null time format and a failed pattern. The empty result leaves a gap
    // in an outage line but keeps the rest of it.
    if (!format || U_FAILURE(status)) return "";
    // The format takes ownership of the zone. Without this call it would write times in the
    // process's default zone, even where the place names another.
    format->adoptTimeZone(textsZone(place));
    icu::UnicodeString text;
    format->format(textsUDate(date), text);
    return textsUtf8(text);
}

std::string durationText(double seconds, const Place& place) {
    // Fractions are cut off and negative durations become 0: 59.9 gives 59, and -5 gives 0.
    const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
    struct Unit {
        long long size;
        icu::MeasureUnit* (*make)(UErrorCode&);
    };
    // The units run from largest to smallest, and the loops below rely on that. From an hour up
    // seconds are left out: 3,725 s is written as 1 hour 2 minutes, and its last 5 s are dropped.
    const std::vector<Unit> units =
        whole >= 3600 ? std::vector<Unit>{{86'400, icu::MeasureUnit::createDay}, {3600, icu::MeasureUnit::createHour},
                                          {60, icu::MeasureUnit::createMinute}}
                      : std::vector<Unit>{{60, icu::MeasureUnit::createMinute}, {1, icu::MeasureUnit::createSecond}};
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    long long rest = whole;
    // Starts at the smallest unit, which stays chosen when the duration holds none of the units,
    // as with 0.
    size_t firstShown = units.size() - 1;
    for (size_t i = 0; i < units.size(); ++i)
        if (rest / units[i].size > 0) {
            firstShown = i;
            break;
        }
    // Looks at the first non-zero unit and the one right after it, no further. For 86,460 s that
    // is 1 day and 0 hours; the zero is skipped and the remaining minute is not reached, so only
    // the day is written.
    for (size_t i = firstShown; i < units.size() && i < firstShown + 2; ++i) {
        const long long count = rest / units[i].size;
        rest %= units[i].size;
        // Zero counts are dropped, except when the whole duration is 0: it then reads as zero
        // seconds instead of leaving the list empty.
        if (count == 0 && !(i == firstShown && whole == 0)) continue;
        // make returns a new unit that the Measure adopts, so nothing is deleted here.
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(count)), units[i].make(status), status);
    }
    icu::MeasureFormat format(textsLocale(place), UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    // ICU calls do nothing once status holds a failure, so this one test covers the units and the
    // format made above.
    if (U_SUCCESS(status) && !measures.empty())
        format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status) || text.isEmpty()) return std::to_string(whole) + " s";
    return textsUtf8(text);
}

std::string wordsInOrder(const std::string& line, const Place& place) {
    // Elsewhere the line already reads left to right, so it gets no extra characters. For
    // right-to-left languages U+2066 and U+2069 hold the Russian sentence together as one
    // left-to-right piece.
    if (!textsLocale(place).isRightToLeft()) return line;
    return "\u2066" + line + "\u2069";
}

std::string outageText(const PowerOutage& o, Date now, const Place& place) {
    const std::string begun = textsIsolated(outageTime(o.start, now, place));
    const auto line = [&](const std::string& words) { return wordsInOrder(words, place); };
    // The figure with its unit reads left to right whatever the words around it.
    const std::string lowest = "\u2066" + std::to_string(o.lowest) + " %\u2069";
    // An outage without an end has two readings. If it was last seen more than staleAfter seconds
    // before now, the line says since when data is absent; up to and including that limit it is
    // described as going on, with the lowest charge.
    if (!o.end) {
        if (Clock::secondsBetween(o.lastSeen, now) > staleAfter)
            return line(begun + " · после " + textsIsolated(outageTime(o.lastSeen, now, place)) + " данных нет · минимум " + lowest);
        return line(begun + " · сейчас от ИБП, " + lowest);
    }
    // An ended outage without offFrom shows its length. With offFrom the line gives two times
    // instead: since when the Mac did not answer and when it was back.
    if (!o.offFrom)
        return line(begun + " · " + textsIsolated(durationText(Clock::secondsBetween(o.start, *o.end), place)) + " · минимум " +
                    lowest);
    return line(begun + " · с " + textsIsolated(outageTime(*o.offFrom, now, place)) + " Mac не отвечал, снова с " +
                textsIsolated(outageTime(*o.end, now, place)) + " · минимум " + lowest);
}

// The minute of slack lets a period count as finished slightly early: of 86,400 s, an elapsed
// 86,350 s is no longer running, because the limit is 86,340.
bool stillRunning(const PowerSummary& s) { return s.elapsed < Clock::secondsBetween(s.from, s.to) - 60; }

std::string powerStatsText(const PowerSummary& s, const PowerSummary::Total& t) {
    std::vector<std::string> parts;
    if (t.averageW) parts.push_back("в среднем " + Cards::roundedText(*t.averageW) + " Вт");
    parts.push_back("пик " + Cards::roundedText(t.maxW) + " Вт");
    // Under one elapsed second there is no division, which keeps a zero out of the denominator.
    // Otherwise the share is capped at 1: 3,000 s measured of 3,600 gives 0.833, and 3,610 of
    // 3,600 gives 1.
    const double ratio = s.elapsed < 1 ? t.seconds : std::min(1.0, t.seconds / s.elapsed);
    parts.push_back("измерено " + Cards::roundedText(100 * ratio) +
                    (stillRunning(s) ? " % прошедшего времени" : " % времени периода"));
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : " · ") + p;
    return text;
}

std::optional<double> shownEstimate(const PowerSummary& s, const PowerSummary::Total& t) {
    const std::optional<double> estimate = s.estimateKWh(t);
    if (!estimate) return std::nullopt;
    // A finished period with at least 98 % covered needs no estimate, while one covered to 97 %
    // still gets it. Writing the test as a negated "less than" also hides the estimate when 0 / 0
    // yields NaN, since comparisons with NaN are false.
    if (!stillRunning(s) && !(s.covered / s.elapsed < 0.98)) return std::nullopt;
    return estimate;
}

std::optional<bool> powerPushState() {
    const std::vector<PushNotifier::Registration> registered = PushNotifier::registrations();
    // No registrations and registrations without power notices are different answers: the first is
    // absent, the second false.
    if (registered.empty()) return std::nullopt;
    return std::any_of(registered.begin(), registered.end(),
                       [](const PushNotifier::Registration& r) { return r.second.power == true; });
}

}  // namespace PowerTexts
