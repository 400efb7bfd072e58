#pragma once
// Starting a `run` job's command as a child that shares the tool's terminal, passing
// termination signals on to it, and waiting for it while its watcher (with a ticket)
// keeps the queue informed and may stop it.

#include "Platform/Clock.hpp"
#include "Platform/WorkQueue.hpp"
#include "tavvan/JobWatch.hpp"
#include "tavvan/QueueWaiterBoxes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QueueWaiter {

// Seconds the launch keeps waiting for a child after a stop was decided.
inline constexpr double stopWait = 15.0;
// Seconds between two looks at a running child when nothing wakes the launch earlier.
inline constexpr double childPoll = 0.2;
// Seconds a guest's processes left when its command ended get between SIGTERM and SIGKILL:
// the grace the lending host gives a job it stops.
inline constexpr double guestGrace = 10.0;

// How a launch ended: the exit status (128 + N after signal N, 137 when the child
// outlived a stop, 127 when it could not start) and the job's stop decision.
struct Launched {
    std::int32_t status = 0;
    std::shared_ptr<Stop> stop;
};

// The child as forwarded signals name it: its pid and the start ticks it had then.
struct Child {
    std::int32_t pid = 0;
    std::uint64_t startTicks = 0;
};

// What a launch runs commands under, its clock, and how it starts a watcher.
struct LaunchSetup {
    // A one-word command runs under `-c` of the first of these shells that exists.
    std::vector<std::string> shells = {"/bin/zsh", "/bin/bash", "/bin/sh"};
    // A command of several words runs under env, which looks the first one up in PATH.
    std::string env = "/usr/bin/env";
    std::function<double()> uptime = Clock::monotonicSeconds;
    // Starts the watcher of a run with a ticket; empty: no watcher.
    std::function<std::unique_ptr<Watcher>(std::int32_t pid, const Supervision&, std::shared_ptr<Stop>,
                                           std::shared_ptr<Flag> ended, SerialQueue& limitQueue)>
        watch;
};

// The setup on this machine, watching with liveWatchSources().
LaunchSetup liveLaunchSetup();

// The program and arguments a command runs as.
std::vector<std::string> invocation(const std::vector<std::string>& command, const LaunchSetup& setup);

// Runs `command` to its end (or 15 seconds past a stop decision). With `ticket` the
// child's environment gets TAVVAN_TURN set to it; with a ticket in `supervision` the
// job is watched. SIGINT, SIGTERM and SIGHUP no longer end the tool: they are passed
// on to the child (SIGINT only when a process sent it: a terminal's interrupt key
// already reached the job). A guest's run (`supervision.guest`) is the reaper of every
// orphan of its command's processes, and when the command has ended it ends what is still
// below it (SIGTERM, SIGKILL after `guestGrace`) before it returns.
Launched run(const std::vector<std::string>& command, const std::optional<std::string>& ticket,
             const Supervision& supervision);
Launched run(const std::vector<std::string>& command, const std::optional<std::string>& ticket,
             const Supervision& supervision, const LaunchSetup& setup);

// The pids a forwarded signal goes to, in sending order: SIGINT to the child alone, any
// other signal to the child's whole tree from its deepest processes up to the child.
std::vector<std::int32_t> forwardOrder(int signal, std::int32_t child, const std::map<std::int32_t, std::int32_t>& parents);

// Sends `signal` to the child (see forwardOrder) while it still runs; each process is
// signalled only while it is still the process it was when the tree was taken.
void forward(int signal, const Child& child);

}  // namespace QueueWaiter
