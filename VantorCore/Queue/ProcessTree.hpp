#pragma once
// Process trees of queued jobs: who is whose parent, a job's whole tree, and ending it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace JobQueue {

// Process id to parent process id.
using ParentTable = std::map<std::int32_t, std::int32_t>;

// The standard output of `/bin/ps` with `arguments`, or none when it could not run or
// did not finish within `timeout` seconds (it is then killed and reaped).
std::optional<std::string> ps(const std::vector<std::string>& arguments, double timeout);

// The parent of every process of the machine, read from /proc; empty when nothing can
// be read.
ParentTable parentTable();

// Parses the lines of `ps -axo pid=,ppid=`: two decimal 32-bit numbers a line, blanks
// around them ignored; any other line is skipped, a later line for a pid wins.
ParentTable parseParentTable(const std::string& text);

// `root` followed by all its descendants in the table, breadth first, each once.
std::vector<std::int32_t> processTree(std::int32_t root, const ParentTable& parents);

// SIGTERM to every pid of `tree` from the last (the deepest) to the first, then SIGCONT
// in list order, so stopped processes run again and can act on the TERM. A pid whose
// start differs from `startTicks` (same index; 0 = unknown) when it is signalled is
// spared, and so are pids of 1 and below and the caller itself.
void terminate(const std::vector<std::int32_t>& tree, const std::vector<std::uint64_t>& startTicks);

// What sends one signal to a pid that started at the given ticks.
using SignalSender = std::function<void(std::int32_t pid, std::uint64_t ticks, int signal)>;
// `terminate` with the signals going through `send`.
void terminate(const std::vector<std::int32_t>& tree, const std::vector<std::uint64_t>& startTicks,
               const SignalSender& send);

}  // namespace JobQueue
