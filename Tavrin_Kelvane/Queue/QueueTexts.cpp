/*
 * Formats job names, minute counts and durations for the queue views, with the ticket and record
 * overloads reduced to plain strings first.
 */
#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"

#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <cmath>

namespace QueueTexts {

std::string jobName(const std::string& project, const std::string& label) {
    return project.empty() ? label : project + " · " + label;
}

std::string jobName(const QueueTicket& ticket) { return jobName(ticket.project(), ticket.label); }

std::string jobName(const QueueRecord& record) { return jobName(record.project(), record.label); }

std::int64_t minutes(double seconds) {
    // Casting NaN or an infinity to an integer is undefined, so both give 0.
    if (!std::isfinite(seconds)) return 0;
    return static_cast<std::int64_t>(std::trunc(seconds / 60.0));
}

std::int64_t minutesBetween(Date since, Date now) { return minutes(Clock::secondsBetween(since, now)); }

std::string duration(double seconds) {
    // The negated comparison also catches NaN; 59.9 gives "< 1 мин" and 125 gives "2 мин".
    if (!(seconds >= 60.0)) return "< 1 мин";
    return std::to_string(minutes(seconds)) + " мин";
}

std::string isolated(const std::string& name) { return "\u2068" + name + "\u2069"; }

}  // namespace QueueTexts
