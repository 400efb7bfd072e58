#pragma once
// Whether a process asked to quit has gone.

#include <cstdint>

namespace QuitWatch {

// The time an app is given to quit before the request counts as ignored.
inline constexpr double grace = 6.0;

// The process exists: pid above 0, and signal 0 to it succeeds or is refused only for
// lack of permission (another user's process).
bool isAlive(std::int32_t pid);

// True when the process has ended within `timeout` seconds, looking every 200
// milliseconds; a pid of 0 or less, or one already gone, answers true at once.
bool waitExit(std::int32_t pid, double timeout);

}  // namespace QuitWatch
