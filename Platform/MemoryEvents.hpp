#pragma once
// The memory events a cgroup v2 group counts (memory.events): how often the group hit
// its own memory limit, and how many of its processes the kernel killed for memory.
// A kill for the group's own limit raises both counts; a kill for a shortage of memory
// on the whole machine raises only the kill count.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace MemoryEvents {

namespace fs = std::filesystem;

inline const fs::path defaultCgroupRoot = "/sys/fs/cgroup";

struct Counts {
    std::uint64_t oom = 0;      // the group reached its limit and an allocation was about to fail
    std::uint64_t oomKill = 0;  // processes of the group killed for memory

    bool operator==(const Counts&) const = default;
};

// The counts in the text of memory.events; absent when "oom" or "oom_kill" is missing.
std::optional<Counts> parse(std::string_view text);

// The group of `pid` in the unified hierarchy (the "0::" line of <procRoot>/<pid>/cgroup),
// as an absolute path below the cgroup root. Absent when the process is gone, it has no
// unified group, or the group has been removed.
std::optional<std::string> groupOf(const fs::path& procRoot, std::int32_t pid);

// Opens memory.events of `group` below `cgroupRoot` for reading (close-on-exec);
// -1 when it cannot be opened (no memory controller for the group, no cgroup v2).
int open(const fs::path& cgroupRoot, const std::string& group);

// The counts read from the start of an open memory.events.
std::optional<Counts> read(int fd);

}  // namespace MemoryEvents
