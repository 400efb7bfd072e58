#pragma once
// Memory ceilings of single processes, as cgroup v2 settings of the process's own leaf
// cgroup: memory.max = the ceiling, memory.swap.max = 0, so the kernel ends the process
// when it passes the ceiling instead of swapping. The application puts a process into a
// leaf of its own before it asks for a ceiling; the helper only writes the leaf's
// settings, and only when the leaf is a folder owned by the caller, with no cgroup below
// it, reached without following a link.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace MemoryCeiling {

struct Roots {
    std::filesystem::path cgroup = "/sys/fs/cgroup";
    std::filesystem::path proc = "/proc";
};

// The widest ceiling the kernel record of the other system held, in megabytes.
inline constexpr std::int64_t widest = 2147483647;

// The effective user of a process; nothing when it is gone or cannot be read.
std::optional<std::uint32_t> owner(const Roots& roots, pid_t pid);

// The process's start in clock ticks after boot (a reused pid has another).
std::optional<std::uint64_t> startTicks(const Roots& roots, pid_t pid);

// The leaf cgroup that holds the process and belongs to `caller`; nothing when it has no
// such leaf.
std::optional<std::string> leafOf(const Roots& roots, pid_t pid, uid_t caller);

// Sets min(megabytes, widest) MiB on the leaf when megabytes is above 0, else lifts the
// ceiling ("max" in both settings). Nothing on success, the reason on failure.
std::optional<std::string> set(const Roots& roots, const std::string& leaf, std::int64_t megabytes);

struct Limit {
    std::int64_t megabytes = -1;  // -1: no ceiling
    bool fatal = false;           // the kernel ends the process at the ceiling
};
// The leaf's ceiling; nothing when it cannot be read.
std::optional<Limit> get(const Roots& roots, const std::string& leaf);

}  // namespace MemoryCeiling
