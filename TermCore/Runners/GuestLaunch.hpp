#pragma once
// How a guest job's command is started here: under this tool's `run`, so it queues with
// this machine's own work and gets its limit, in a login shell in the job's work folder,
// with the session host's environment less the owner's keys, desktop and bus; and, where
// the user has a service manager, in a scope of its own whose ceilings the kernel keeps.

#include "Platform/Cgroups.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

namespace GuestLaunch {

struct Launch {
    std::string command;  // one shell line
    std::string label;
    std::int64_t limitSeconds = 0;
    std::filesystem::path work;
    std::string hostName;  // the sending device's name
};

struct Command {
    std::string executable;
    std::vector<std::string> arguments;  // after argument 0
};

// The longest time limit a sending machine may give a guest job, in seconds: the longest
// this tool's `run` takes (30 days).
inline constexpr std::int64_t longestLimit = static_cast<std::int64_t>(QueueGuardSettings::maxLimit);

// The seconds a guest job may run: the sender's limit, at most `longestLimit`; below 1: 7200.
std::int64_t limitOf(std::int64_t limitSeconds);

// `tavvan run --label "HOST: LABEL" --limit Ns -- /bin/sh -lc COMMAND` with N from
// `limitOf`; the label, device's name and job's together, is cut to 120 characters.
Command underRun(const Launch& launch, const std::string& tavvan);

// A process's arguments, argument 0 first, are a line `underRun` made for the device
// `host`: a program named "tavvan" running `run --label` with a label that begins with
// the device's name and ": ".
bool isGuestCommand(const std::vector<std::string>& arguments, const std::string& host);

// This environment ("NAME=value" entries) for a guest: without the agent sockets, the
// display and the session bus, nor any name holding TOKEN, SECRET, PASSWORD or PASSWD,
// ending in _KEY or with a piece between underscores that is AUTH, CREDENTIAL, CREDENTIALS,
// PAT or JWT (in any case), nor any value holding a URL with a password
// ("scheme://user:password@"); without TAVVAN_TURN, with TAVVAN_THREADS=4 and
// TAVVAN_GUEST=`hostName`.
std::vector<std::string> environment(const std::vector<std::string>& own, const std::string& hostName);

// The unit a guest job of this host runs in: "tavrin-guest-" + tag + "-" + job id.
std::string unitName(const std::string& hostTag, const std::string& jobID);

// The entry each process of a guest job carries in its environment, its unit's name:
// "TAVVAN_GUEST_JOB=tavrin-guest-" + tag + "-" + job id. Processes that left the job's tree
// (a `setsid` daemon) still carry it, so the job's end finds them without a scope.
std::string mark(const std::string& unit);

// This user's processes, other than this one, whose environment as they started holds an
// entry beginning with `prefix`.
std::vector<std::int32_t> marked(const std::string& prefix, const std::filesystem::path& procRoot = "/proc");

// `command` started by systemd-run as the transient scope `unit` of the user's service
// manager: memory capped at `ceilingMB` without swap (no cap when below 1), at most 4096
// tasks, the lowest processor weight.
Command inScope(const Command& command, const std::string& systemdRun, const std::string& unit, std::int64_t ceilingMB);

// The path of systemd-run when the user's service manager answers on its private socket
// ($XDG_RUNTIME_DIR/systemd/private); empty otherwise.
std::string scopeRunner();

// What the scope of a guest job holds: the memory of its processes' own ("anon" of
// memory.stat) and the kills the kernel made for its memory ceiling ("oom_kill" of
// memory.events). Nothing when the process is in no cgroup that can be read.
struct ScopeMemory {
    std::uint64_t anon = 0;
    std::uint64_t oomKills = 0;
};
std::optional<ScopeMemory> scopeMemory(const Cgroups::Roots& roots, const std::string& cgroup);

// Kills every process of the user unit `unit` (SIGKILL to all), through systemctl; false
// when systemctl is missing or failed.
bool killUnit(const std::string& unit);

// Kills every unit of the user's service manager whose name begins with `prefix`.
void killUnits(const std::string& prefix);

}  // namespace GuestLaunch
