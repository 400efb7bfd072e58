#pragma once
// One process of the process table, as read in one pass.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

struct ProcessReading {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::uint32_t uid = 0;
    // The last path component of `path` when that is known, else the kernel's name.
    std::string name;
    // Executable path; empty when details were not read or the process is another user's.
    std::string path;
    // All arguments, the program name first, joined with single spaces and cut at 400
    // characters (then ending in "…"); empty in the same cases as `path`.
    std::string arguments;
    // Start of the process in whole seconds since 1970: boot time plus the start ticks.
    // With the pid it forms the process key.
    std::uint64_t startTime = 0;
    // Start of the process in clock ticks after boot (field 22 of /proc/<pid>/stat). It
    // does not move when the wall clock is adjusted, so "is it still the same process?"
    // compares these.
    std::uint64_t startTicks = 0;
    // The kernel's short command name (at most 15 bytes). Programs that rewrite their
    // process title show their own name here while `path` stays their interpreter.
    std::string commandName;
    // The first argument as the program was started with it; empty when not read.
    std::string argumentZero;
    // A kernel thread: no executable, no arguments, never the user's.
    bool kernelThread = false;
    // The state letter of stat when the table was read: 'R' running, 'S' sleeping, 'D'
    // waiting in the kernel, 'Z' exited but not yet reaped by its parent, ...
    char state = '?';

    std::optional<std::uint64_t> cpuNanos;
    std::optional<std::uint64_t> footprintBytes;
    std::optional<std::uint64_t> residentBytes;
    std::optional<std::uint64_t> diskReadBytes;
    std::optional<std::uint64_t> diskWriteBytes;
    // The process held responsible for this one; on Linux always the process itself.
    std::int32_t responsiblePid = 0;
    std::optional<int> readyThreads;
    // The memory the process alone holds (ProcFs::privateBytes) as its status read for
    // this pass told it; absent when the pass did not read its status.
    std::optional<std::uint64_t> privateBytes;
    // Whether the process runs in a pid namespace nested in the table's (a sandbox's, such
    // as a Flatpak's); absent when the pass did not read its status or it did not tell.
    std::optional<bool> nestedPidNamespace;

    friend bool operator==(const ProcessReading&, const ProcessReading&) = default;
};

// A whole process table, keyed by pid.
using ProcessMap = std::unordered_map<std::int32_t, ProcessReading>;

// The key that names one process incarnation, "<pid>:<startTime>", written over `key`
// (whose memory is used again: a sampler makes one for every process on every tick).
inline void writeProcessKey(std::string& key, std::int32_t pid, std::uint64_t startTime) {
    char text[32];
    auto [middle, pidError] = std::to_chars(text, text + sizeof text, pid);
    *middle++ = ':';
    auto [end, timeError] = std::to_chars(middle, text + sizeof text, startTime);
    key.assign(text, end);
}

inline std::string processKey(std::int32_t pid, std::uint64_t startTime) {
    std::string key;
    writeProcessKey(key, pid, startTime);
    return key;
}

inline std::string processKey(const ProcessReading& reading) { return processKey(reading.pid, reading.startTime); }
