#pragma once
// A process that keeps below it every process it starts. Marked as the reaper of its
// descendants' orphans (PR_SET_CHILD_SUBREAPER), it is handed any of them whose parent ends
// (a daemon that forked twice, left its group with setsid or cleared its environment)
// instead of init, so its process tree holds them all while it lives; it ends them before
// it goes.

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace Subreaper {

// Marks this process as the reaper of its descendants' orphans; false when the kernel
// refused.
bool become();

// The live processes below this one, breadth first; zombies are left out.
std::vector<std::int32_t> below();

// Reaps the children handed to this process that have ended: the children of its main
// thread other than `own`, which the caller waits for itself. Children other threads start
// (outside programs, which those threads reap) are never taken from them.
void reapHandedOver(pid_t own);

// Ends everything below this process: SIGTERM from the deepest up, then SIGCONT so that
// stopped processes act on it; `grace` seconds at most for them to end, then SIGKILL to what
// is still there and to what appeared meanwhile, until nothing is left (5 seconds more at
// most, for a process the kernel holds). Every signal goes to a process only while it is
// still the one listed. Children handed over that end on the way are reaped; `own` is left
// to the caller.
void endBelow(double grace, pid_t own);

}  // namespace Subreaper
