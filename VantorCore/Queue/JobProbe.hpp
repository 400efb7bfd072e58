#pragma once
// The measuring pieces behind a queued job's watcher: one activity sample of the job's
// process tree, whether the tree uses simulators, ending the whole tree with a grace,
// and the start-time bookkeeping that keeps a reused process id from being signalled.
//
// Processes are read from /proc. A process's start time is the raw start ticks of its
// stat file (field 22), which do not move when the clock is set; 0 means unknown and is
// never acted upon. Every signal goes through ProcessSignals, which checks the start
// ticks again and never signals pid 1 and below; the caller itself is never signalled.

#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Queue/JobActivity.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace JobProbe {

namespace fs = std::filesystem;

// Process id to start ticks.
using StartTimes = std::map<std::int32_t, std::uint64_t>;

// One process of the machine as a sample sees it.
struct ProcessState {
    std::int32_t ppid = 0;
    bool stopped = false;        // state T (stopped) or t (stopped by a tracer)
    std::uint64_t cpuNanos = 0;  // user and system time, its own and of its waited-for children
};

// Every process of the machine by pid; empty when /proc cannot be read.
using ProcessStates = std::map<std::int32_t, ProcessState>;

ProcessStates processStates(const fs::path& procRoot);

// Where a sample looks for held processes when the caller names none.
struct HeldSources {
    fs::path dataDirectory;  // guard.json there lists the trees the overload guard paused
    // The processes the guest pacer holds.
    std::function<std::set<std::int32_t>()> guestHeldPids;
};

struct TreeSample {
    JobActivitySample sample;
    std::vector<std::int32_t> tree;  // the root first, then its descendants
};

// Samples the tree of `root`. `outputFDs` are descriptors of this process whose files
// are the job's output (none: no output is watched). `held` names the held processes;
// when absent they are the paused pids of guard.json plus the guest pacer's.
TreeSample sample(std::int32_t root, const std::vector<int>& outputFDs, const std::optional<std::set<std::int32_t>>& held,
                  const HeldSources& sources);
// The same, reading guard.json and the guest jobs of the store's data directory.
TreeSample sample(std::int32_t root, const std::vector<int>& outputFDs, const std::optional<std::set<std::int32_t>>& held);

// Whether the job counts as held. With no process table, whenever any process is held.
// Otherwise when a process of `tree` is held and stopped; failing that, with the guard
// state read from its file (`stored`), when the root's parent holds a running turn
// whose simulator devices include the root of a stopped tree the guard paused.
bool isHeld(std::int32_t root, const std::vector<std::int32_t>& tree, const ProcessStates& table,
            const std::set<std::int32_t>& held, const OverloadGuard* stored);

// The size of the regular file open on `fd`; absent for anything else.
std::optional<std::uint64_t> fileSize(int fd);

// The memory the processes hold of their own (resident anonymous and shared memory plus
// swap, as the process table counts it); an unreadable process adds 0.
std::uint64_t footprint(const std::vector<std::int32_t>& pids);

struct SimulatorUseOfTree {
    bool uses = false;
    std::map<std::string, std::string> devices;  // udid (upper case) to name
};

// Whether a process of `tree` is a simulator tool, and which devices the tree's command
// lines address. `names` gives the udid-to-name map of the devices; it is called only
// when a command line names a device.
SimulatorUseOfTree simulatorUse(const std::vector<std::int32_t>& tree,
                                const std::function<std::map<std::string, std::string>()>& names);
SimulatorUseOfTree simulatorUse(const std::vector<std::int32_t>& tree,
                                const std::function<std::map<std::string, std::string>()>& names, const fs::path& procRoot);

// Ends the tree of `root`: SIGTERM deepest first, then SIGCONT root first so stopped
// processes can act on it; after `grace` seconds (slept on this thread) SIGKILL to every
// process that still runs with its recorded start, children started during the grace
// included while the root lives. Roots below 2 are left alone.
void end(std::int32_t root, double grace);

// The start ticks of `pid`; 0 when it cannot be read.
std::uint64_t startTime(std::int32_t pid);
// The start ticks of each pid (the first of repeated ids counts).
StartTimes startTimes(const std::vector<std::int32_t>& pids);
// True when some process recorded with a start other than 0 still runs with it.
bool anyStill(const StartTimes& recorded);
// SIGKILL to every process that still runs with its recorded start other than 0.
void killIfStill(const StartTimes& recorded);

}  // namespace JobProbe
