#pragma once
// The single checks of the capability probe: each records what it finds instead of
// failing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tavvan::probe {

namespace fs = std::filesystem;

// Whether ".claude/settings.json" under `home` can be read whole.
bool readsClaudeSettings(const fs::path& home);

// Whether ".local/bin" under `home` is writable and ".tavvan-probe" could be written
// there. The probe file is removed afterwards in every case.
bool writesLocalBin(const fs::path& home);

// Sends `pid` the null signal, which only tests permission: "allowed", else "errno N"
// and, with `withText`, " (the system's text of the error)".
std::string signalText(pid_t pid, bool withText);

// "NAME: N GB free", N the whole gigabytes (2^30 bytes) free, rounded toward zero.
std::string volumeText(const std::string& name, std::int64_t freeBytes);

// Starting "/bin/sleep 5" as a child and signalling it.
struct ChildOutcome {
    bool started = false;
    // signalText of the child while it ran; absent when it did not start.
    std::optional<std::string> signalled;
};

// Starts the child, tests the null signal on it, then asks it to end and reaps it.
ChildOutcome signalOwnChild(const char* program = "/bin/sleep");

}  // namespace tavvan::probe
