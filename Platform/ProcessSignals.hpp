#pragma once
// Signals one process only while it is still the process the caller means. A process is
// named by its pid and the start ticks of its stat file (field 22); the signal goes
// through a pidfd opened before the start ticks are read again, so a pid that is reused
// between the check and the signal is never signalled.

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace ProcessSignals {

enum class Outcome {
    sent,
    gone,          // no such process, a zombie, or another process under the same pid now
    notPermitted,  // the kernel refused (another user's process)
    failed,        // anything else
};

// The start ticks of `pid` now; absent when it does not exist or is a zombie.
std::optional<std::uint64_t> startTicks(pid_t pid);

// True while `pid` exists, is not a zombie and started at `ticks`.
bool alive(pid_t pid, std::uint64_t ticks);

// Sends `signal` to `pid` when it is still the process that started at `ticks`. Pids of
// 1 and below are never signalled (they give `failed`).
Outcome send(pid_t pid, std::uint64_t ticks, int signal);

// The uid owning `pid` (the owner of its stat file); absent when it is gone.
std::optional<std::uint32_t> owner(pid_t pid);

}  // namespace ProcessSignals
