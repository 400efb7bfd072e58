#pragma once
// The running instances of an installed app, on Linux: the current user's processes that
// run from its folder, its AppImage or its Flatpak (the engine's Uninstall::processes),
// each named by pid and start ticks. Asking one to quit is SIGTERM, forcing it SIGKILL,
// both through ProcessSignals so a reused pid is never signalled. An instance counts as
// terminated once it has exited or its pid now names a process with other start ticks.

#include <cstdint>
#include <string>
#include <vector>

namespace RunningApps {

struct Instance {
    std::int32_t pid = 0;
    std::uint64_t ticks = 0;
};

// The instances of the app at `appPath` now, in the process table's order.
std::vector<Instance> of(const std::string& appPath);

// SIGKILL when `force`, else SIGTERM; an instance already gone is passed over.
void terminate(const Instance& instance, bool force);

bool isTerminated(const Instance& instance);

// Waits, checking every 0.2 s, until every instance has terminated or `seconds` have
// passed; returns at once for none.
void waitTerminated(const std::vector<Instance>& instances, double seconds);

// SIGKILL to every process of the app that is running now.
void killAll(const std::string& appPath);

}  // namespace RunningApps
