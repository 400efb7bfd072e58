#pragma once
// The processes of a running app that the owner's quit answers act on. Requests reach
// the application as files any process of the user can write, so a process is acted on
// only when it is this user's, above pid 1, neither this program nor one of its
// ancestors, and runs an executable that AppRoots places in the app's install root
// (`bundlePath`). "/", "/usr" and the home folder are never an app's root.

#include "Platform/AppRoots.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AppProcesses {

// One process, as it was when found: its pid and the start ticks of its stat file.
struct Process {
    std::int32_t pid = 0;
    std::uint64_t startTicks = 0;

    friend bool operator==(const Process&, const Process&) = default;
};

// Why no process may be acted on for `bundlePath` at all; none when it may name an app.
std::optional<std::string> rootRefusal(const std::string& bundlePath);

// Why the live process `pid` may not be acted on for the app at `bundlePath`; none
// when it may.
std::optional<std::string> refusal(std::int32_t pid, const std::string& bundlePath, const AppRoots::Catalogue& catalogue);

struct Lookup {
    std::optional<Process> process;      // the process to ask
    std::optional<std::string> refused;  // why the named target was not acted on
};

// The running app of an item. A `pid` above 0 that names a live process decides: that
// process when it is one of the app's, else a refusal. When the pid is 0 or less, or
// its process has gone, and the item has a `bundleID`: the app's process whose
// executable is the app's main program, lowest pid first, else its lowest pid.
Lookup find(const std::string& bundlePath, const std::optional<std::string>& bundleID, std::int32_t pid,
            const AppRoots::Catalogue& catalogue);

// Every process of the app that may be acted on, ascending.
std::vector<Process> of(const std::string& bundlePath, const AppRoots::Catalogue& catalogue);

// Sends SIGKILL to every process of the app (each only while it is still the process
// found); how many were killed.
int killAll(const std::string& bundlePath, const AppRoots::Catalogue& catalogue);

// Sends SIGKILL to each of `pids`, the processes found running from the app at
// `bundlePath` (Uninstall::processes), that is this user's, above pid 1 and neither this
// program nor one of its ancestors; none when `bundlePath` cannot name an app. How many
// were killed.
int killEach(const std::vector<std::int32_t>& pids, const std::string& bundlePath);

}  // namespace AppProcesses
