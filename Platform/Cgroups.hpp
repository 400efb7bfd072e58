#pragma once
// The cgroup v2 hierarchy as files: where a process is, moving a whole process into a
// cgroup, making and removing child cgroups and writing their settings. Every operation
// takes the roots it works under, so tests run on a fixture tree laid out like the
// kernel's (each cgroup folder holding its cgroup.procs and setting files).

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Cgroups {

namespace fs = std::filesystem;

// A cgroup operation that failed; the text names the file and the system's reason.
struct CgroupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Roots {
    fs::path cgroup = "/sys/fs/cgroup";  // the cgroup v2 mount
    fs::path proc = "/proc";
};

// True when the root holds a cgroup v2 hierarchy (cgroup.controllers at its top).
bool isV2(const fs::path& cgroupRoot);

// The cgroup of a process as the "0::" line of <proc>/<pid>/cgroup gives it, such as
// "/user.slice/user-1000.slice/session-2.scope"; absent when the process is gone or
// has no cgroup v2 line.
std::optional<std::string> of(const Roots& roots, pid_t pid);

// The folder of a cgroup ("/a/b") under the root. Throws for a path that is not
// absolute or that holds "." or ".." parts.
fs::path folder(const fs::path& cgroupRoot, std::string_view cgroup);

// True when the cgroup's folder exists with its cgroup.procs.
bool exists(const fs::path& cgroupRoot, std::string_view cgroup);

// Makes the child cgroup; one that exists already is fine.
void create(const fs::path& cgroupRoot, std::string_view cgroup);

// Removes an empty cgroup; false when it still holds processes, is missing or cannot be.
bool remove(const fs::path& cgroupRoot, std::string_view cgroup);

// Moves the whole process (every thread of it) into the cgroup.
void move(const fs::path& cgroupRoot, std::string_view cgroup, pid_t pid);

// The processes directly in the cgroup; empty when it cannot be read.
std::vector<pid_t> processes(const fs::path& cgroupRoot, std::string_view cgroup);

// Writes one setting ("cpu.weight", ...). The file must exist: a controller that is not
// enabled there has none, and this throws.
void write(const fs::path& cgroupRoot, std::string_view cgroup, std::string_view file, std::string_view value);

// One setting's text without its line end; absent when it cannot be read.
std::optional<std::string> read(const fs::path& cgroupRoot, std::string_view cgroup, std::string_view file);

}  // namespace Cgroups
