#pragma once
// Starting a job's program as a child of the tool. The child shares the tool's standard
// streams, process group and terminal. Whatever the tool did with its own signals, the
// child starts with every signal at its default action and none blocked, so an
// interrupt or a kill reaches the job as it would from a shell. (The C library's
// posix_spawn leaves its own internal signals ignored in the child, so the child is
// made with fork and exec.)

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QueueWaiter {

struct Spawned {
    pid_t pid = -1;
    int error = 0;  // errno of a failed start
};

// Starts the program `arguments[0]` (an absolute path) with `arguments`. Its
// environment is the tool's, with TAVVAN_TURN set to `turn` when one is given.
Spawned spawnJob(const std::vector<std::string>& arguments, const std::optional<std::string>& turn);

}  // namespace QueueWaiter
