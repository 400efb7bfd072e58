/*
 * Splits a typed line into a title and clock times, then builds a reminder or an event from them.
 * Two expressions share one time piece, anchored at the line's end or at its start; `parse` tries
 * the end first, `timesOf` turns the captured groups into clocks, and the text outside the match
 * becomes the title. `draft` then places the clocks on the given day through the calendar.
 * `timesOf` reads the groups by index, so both expressions must keep the same capture order.
 */
#include "VantorCore/Companion/QuickEntry.hpp"

#include "VantorCore/Text/Pattern.hpp"
#include "VantorCore/Text/Trimmed.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <charconv>

namespace QuickEntry {

namespace {

// The heads use non-capturing groups, so the hour stays group 0. The preposition belongs to the
// match and leaves the title with it: "Call mom at 5pm" keeps "Call mom".
constexpr const char* trailingHead = R"((?:^|\s)(?:(?:в|во|к|на|до|at|by|until|till|עד)\s|[בל][-־]?)?)";
constexpr const char* leadingHead = R"(^(?:(?:в|во|к|на|до|at|by|until|till|עד)\s|[בל][-־]?)?)";
constexpr const char* timePiece =
    R"(([0-9]{1,2})(?::([0-9]{2}))?(?:\s?(am|pm|a\.m\.|p\.m\.))?(?:\s?[-–—]\s?([0-9]{1,2})(?::([0-9]{2}))?(?:\s?(am|pm|a\.m\.|p\.m\.))?)?)";

// Compiled once per process, on first use.
const Text::Pattern& trailingTime() {
    static const Text::Pattern pattern(std::string("(?i)") + trailingHead + timePiece + "$");
    return pattern;
}

const Text::Pattern& leadingTime() {
    // The lookahead stops a time from ending inside a word: "10:30abc" has no leading time.
    static const Text::Pattern pattern(std::string("(?i)") + leadingHead + timePiece + R"((?=\s|$))");
    return pattern;
}

std::int64_t number(const std::string& digits) {
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::optional<Clock> clockOf(const std::string& hourText, const std::optional<std::string>& minuteText,
                             const std::optional<std::string>& meridiem) {
    if (!minuteText && !meridiem) return std::nullopt;  // a bare hour is no time
    std::int64_t hour = number(hourText);
    const std::int64_t minute = minuteText ? number(*minuteText) : 0;
    if (minute > 59) return std::nullopt;
    if (meridiem) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // The remainder sends 12 to 0 before the half day is added: 12am is 0, 12pm is 12, 5pm is
        // 17.
        hour = hour % 12 + ((*meridiem)[0] == 'p' || (*meridiem)[0] == 'P' ? 12 : 0);
    }
    if (hour > 23) return std::nullopt;
    return Clock{hour, minute};
}

std::int64_t minutesOf(const Clock& clock) { return clock.hour * 60 + clock.minute; }

// The start and end a match names; none when it names no clock.
std::optional<std::pair<Clock, std::optional<Clock>>> timesOf(const Text::Pattern::Match& match) {
    const auto& g = match.groups;
    std::optional<Clock> end;
    // An end that is no clock discards the whole match, start included: "10:30-11" names no time.
    if (g[3]) {
        end = clockOf(*g[3], g[4], g[5]);
        if (!end) return std::nullopt;
    }
    // A start without a meridiem borrows the end's: "5-7pm" runs from 17:00 to 19:00.
    const std::optional<std::string> startMeridiem = g[2] ? g[2] : (g[3] ? g[5] : std::nullopt);
    std::optional<Clock> start = clockOf(*g[0], g[1], startMeridiem);
    // When the borrowed half puts the start at or after the end, the other half is used: "11-1pm"
    // first reads 23:00 to 13:00, then 11:00 to 13:00.
    if (!g[2] && g[5] && start && end && minutesOf(*start) >= minutesOf(*end)) {
        const bool pm = (*g[5])[0] == 'p' || (*g[5])[0] == 'P';
        start = clockOf(*g[0], g[1], std::string(pm ? "am" : "pm"));
    }
    if (!start) return std::nullopt;
    return std::make_pair(*start, end);
}

}  // namespace

Parsed parse(std::string_view line) {
    const std::string text = Utf8::repaired(Text::trimmedWhiteSpace(line));
    for (const bool trailing : {true, false}) {
        const std::vector<Text::Pattern::Match> found = (trailing ? trailingTime() : leadingTime()).matches(text);
        if (found.empty()) continue;
        const auto times = timesOf(found.front());
        // A match without a clock still leaves the other end to try: in "10:30 chapter 5" the
        // final 5 is a bare hour, so the leading 10:30 is taken.
        if (!times) continue;
        const std::size_t cut = found.front().text.size();
        const std::string_view rest = trailing ? std::string_view(text).substr(0, text.size() - cut)
                                               : std::string_view(text).substr(cut);
        return Parsed{std::string(Text::trimmedWhiteSpace(rest)), times->first, times->second};
    }
    return Parsed{text, std::nullopt, std::nullopt};
}

Outcome draft(std::string_view line, Kind kind, std::optional<Date> day, bool readTime, const DayCalendar& calendar) {
    const std::string whole(Text::trimmedWhiteSpace(line));
    if (!day) {
        if (whole.empty()) return Problem::noTitle;
        return Draft{Reminder{whole, std::nullopt, false}};
    }
    const Parsed parsed = readTime ? parse(whole) : Parsed{whole, std::nullopt, std::nullopt};
    // Also catches a line that is nothing but a time, such as "5pm".
    if (parsed.title.empty()) return Problem::noTitle;
    const Date d = calendar.startOfDay(*day);
    const auto place = [&](const Clock& clock) {
        return calendar.at(d, static_cast<int>(clock.hour), static_cast<int>(clock.minute))
            .value_or(d + std::chrono::minutes(minutesOf(clock)));
    };
    if (kind == Kind::event) {
        if (!parsed.start) return Draft{Event{parsed.title, d, d, true}};
        const Date start = place(*parsed.start);
        if (!parsed.end) return Draft{Event{parsed.title, start, start + std::chrono::hours(1), false}};
        // Compared as minutes of one day, so 23:00-1:00 is refused, as is a range of equal times.
        if (minutesOf(*parsed.start) >= minutesOf(*parsed.end)) return Problem::endBeforeStart;
        return Draft{Event{parsed.title, start, place(*parsed.end), false}};
    }
    if (!parsed.start) return Draft{Reminder{parsed.title, d, false}};
    if (!parsed.end) return Draft{Reminder{parsed.title, place(*parsed.start), true}};
    // A reminder has a single due time, so a range stays in the title as typed and the reminder is
    // untimed.
    return Draft{Reminder{whole, d, false}};
}

}  // namespace QuickEntry
