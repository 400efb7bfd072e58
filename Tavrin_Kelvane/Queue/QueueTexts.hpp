#pragma once
// The small texts every queue view shares: how a job is named, whole minutes, the
// duration of a finished job, and names set inside a sentence.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <string>

struct QueueRecord;
struct QueueTicket;

namespace QueueTexts {

// "project · label", or the label alone when the project is empty.
std::string jobName(const std::string& project, const std::string& label);
std::string jobName(const QueueTicket& ticket);
std::string jobName(const QueueRecord& record);

// Seconds in whole minutes, truncated toward zero.
std::int64_t minutes(double seconds);
// Whole minutes from `since` to `now`.
std::int64_t minutesBetween(Date since, Date now);

// "< 1 мин" under a minute, else the whole minutes and " мин" (no hours).
std::string duration(double seconds);

// The name between the bidirectional isolates U+2068 and U+2069.
std::string isolated(const std::string& name);

}  // namespace QueueTexts
