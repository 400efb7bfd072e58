#pragma once
// Whether a process asked to quit has gone. A process is its pid and the start ticks
// taken when it was asked (field 22 of its stat file): another process that has taken
// the pid since counts as gone.

#include <cstdint>

namespace QuitWatch {

// The time an app is given to quit before the request counts as ignored.
inline constexpr double grace = 6.0;

// The process that started at `startTicks` still runs under `pid` (a zombie has ended).
bool isAlive(std::int32_t pid, std::uint64_t startTicks);

// True when the process has ended within `timeout` seconds, looking every 200
// milliseconds; a pid of 0 or less, or one already gone, answers true at once.
bool waitExit(std::int32_t pid, std::uint64_t startTicks, double timeout);

}  // namespace QuitWatch
