/*
 * Sorts the owner's events into the parts of a compact day view and finds the video meeting link
 * in an event's texts. The day is built in steps: declined events go first, today's are split into
 * all-day and timed, the timed ones are ordered, and the one about to begin is taken out before
 * the rest is cut to the wanted rows. Link search cuts each text into pieces, extracts the host of
 * each https piece and compares it with a fixed list of services. Nothing is kept between calls;
 * the current time and the calendar are handed in by the caller.
 */
#include "VantorCore/Companion/Agenda.hpp"

#include "VantorCore/Text/CanonicalText.hpp"

#include <algorithm>
#include <cmath>

std::optional<std::string> AgendaEvent::link() const { return MeetingLinks::first(texts); }

namespace Agenda {

Day day(const std::vector<AgendaEvent>& events, Date now, double lead, std::int64_t rows, bool showAllDay,
        const DayCalendar& calendar) {
    std::vector<AgendaEvent> kept;
    for (const AgendaEvent& e : events)
        if (!e.declined) kept.push_back(e);
    std::vector<AgendaEvent> timed;
    Day out;
    for (const AgendaEvent& e : kept) {
        // An event that began earlier and is still running counts as today as well: at 00:30 a
        // meeting from 23:00 to 01:00 is kept.
        const bool today = calendar.sameDay(e.start, now) || (e.start < now && e.end > now);
        if (!today) continue;
        // All-day events are not tested for having ended, while a timed event drops out as soon as
        // its end is reached.
        if (e.allDay) {
            if (showAllDay) out.allDay.push_back(e);
        } else if (e.end > now) {
            timed.push_back(e);
        }
    }
    std::stable_sort(out.allDay.begin(), out.allDay.end(),
                     [](const AgendaEvent& a, const AgendaEvent& b) { return Text::canonicallyLess(a.title, b.title); });
    // Order matters below: the search for the meeting about to begin takes the first match, and
    // the row limit keeps the earliest. The id settles equal starts, so the result does not depend
    // on the input order when ids differ.
    std::stable_sort(timed.begin(), timed.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        if (a.start != b.start) return a.start < b.start;
        return Text::canonicallyLess(a.id, b.id);
    });
    for (const AgendaEvent& e : timed) {
        const double ahead = Clock::secondsBetween(now, e.start);
        // With a lead of 900 seconds the window runs from just under 600 seconds after the start
        // up to 900 seconds before it, the latter included. As the list is ordered by start, a
        // meeting begun five minutes ago wins over one that starts in two.
        if (-justStarted < ahead && ahead <= lead) {
            out.soon = e;
            break;
        }
    }
    std::vector<AgendaEvent> further;
    // The chosen meeting is recognised by its id, so it is neither repeated in the rest nor
    // counted in `more`.
    for (const AgendaEvent& e : timed)
        if (!out.soon || e.id != out.soon->id) further.push_back(e);
    // Clamping makes the conversion and the iterator arithmetic valid for any `rows`. With 5
    // further events, 3 rows show 3 and leave `more` at 2; a negative number shows none and leaves
    // 5.
    const auto shown = static_cast<std::size_t>(std::clamp<std::int64_t>(rows, 0, static_cast<std::int64_t>(further.size())));
    out.rest.assign(further.begin(), further.begin() + static_cast<std::ptrdiff_t>(shown));
    out.more = static_cast<std::int64_t>(further.size() - shown);
    // The calendar supplies the next day, and when it cannot, tomorrow stays empty.
    if (const std::optional<Date> next = calendar.addingDays(now, 1)) {
        // Goes over all kept events, because the timed list holds only today's. The strict
        // comparison keeps the earliest start and, among equal ones, the first in the input.
        for (const AgendaEvent& e : kept)
            if (!e.allDay && calendar.sameDay(e.start, *next) && (!out.tomorrow || e.start < out.tomorrow->start))
                out.tomorrow = e;
    }
    return out;
}

std::int64_t minutes(const AgendaEvent& event, Date now) {
    // 61 seconds ahead gives 2. After the start the result is zero or negative: 30 seconds late
    // gives 0, 90 seconds late gives -1.
    return static_cast<std::int64_t>(std::ceil(Clock::secondsBetween(now, event.start) / 60));
}

}  // namespace Agenda

namespace MeetingLinks {

namespace {

constexpr const char* services[] = {"zoom.us",         "zoomgov.com",   "meet.google.com", "teams.microsoft.com",
                                    "teams.live.com",  "webex.com",     "whereby.com",     "facetime.apple.com"};

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII text can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isBreak(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || std::string_view("<>\"'()[]").find(c) != std::string_view::npos;
}

// The lower-case host of an https link; none when it has no host or names a user.
std::optional<std::string> hostOf(std::string_view link) {
    std::string_view rest = link.substr(8);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // What stands before an "@" is a user name and not the host, so such a link is refused rather
    // than matched on the wrong part.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    // Only digits may follow the last colon, though an empty port passes. A closing bracket marks
    // an IPv6 address, whose own colons must not be taken for a port.
    if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos && host.find(']') == std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        if (port.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        host = host.substr(0, colon);
    }
    if (host.empty() || host.find_first_of("%\\ ") != std::string_view::npos) return std::nullopt;
    return lowered(host);
}

}  // namespace

// Texts are searched in the given order and each from left to right; the first match ends the
// search. The link is returned with its original case, as only the copies used for comparison are
// lowered.
std::optional<std::string> first(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        std::size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && isBreak(text[at])) ++at;
            std::size_t end = at;
            while (end < text.size() && !isBreak(text[end])) ++end;
            std::string_view piece = std::string_view(text).substr(at, end - at);
            // Moves on before any of the tests below can skip the piece; otherwise a rejected
            // piece would be read again forever.
            at = end;
            if (lowered(piece.substr(0, 8)) != "https://") continue;
            while (!piece.empty() && std::string_view(".,;").find(piece.front()) != std::string_view::npos) piece.remove_prefix(1);
            while (!piece.empty() && std::string_view(".,;").find(piece.back()) != std::string_view::npos) piece.remove_suffix(1);
            if (lowered(piece.substr(0, 8)) != "https://") continue;
            const std::optional<std::string> host = hostOf(piece);
            if (!host) continue;
            // A longer host must have a dot right before the service name: "eu.zoom.us" matches
            // zoom.us, "notzoom.us" does not. The length test comes first so that the index cannot
            // wrap below zero.
            for (std::string_view service : services)
                if (*host == service || (host->size() > service.size() && host->ends_with(service) &&
                                         (*host)[host->size() - service.size() - 1] == '.'))
                    return std::string(piece);
        }
    }
    return std::nullopt;
}

}  // namespace MeetingLinks
