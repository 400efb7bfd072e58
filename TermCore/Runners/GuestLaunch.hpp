#pragma once
// How a guest job's command is started here: under this tool's `run`, so it queues with
// this machine's own work and gets its limit, in a login shell in the job's work folder,
// with the session host's environment less the owner's keys, desktop and bus; and, where
// the user has a service manager, in a scope of its own whose ceilings the kernel keeps.

#include <cstdint>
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

// `tavvan run --label "HOST: LABEL" --limit Ns -- /bin/sh -lc COMMAND`; a limit below 1 is
// 7200 s, the device's name is cut to 120 characters.
Command underRun(const Launch& launch, const std::string& tavvan);

// This environment ("NAME=value" entries) for a guest: without the agent sockets, the
// display and the session bus, nor any name holding TOKEN, SECRET, PASSWORD or PASSWD or
// ending in _KEY, without TAVVAN_TURN, with TAVVAN_THREADS=4 and TAVVAN_GUEST=`hostName`.
std::vector<std::string> environment(const std::vector<std::string>& own, const std::string& hostName);

// The unit a guest job of this host runs in: "tavrin-guest-" + tag + "-" + job id.
std::string unitName(const std::string& hostTag, const std::string& jobID);

// `command` started by systemd-run as the transient scope `unit` of the user's service
// manager: memory capped at `ceilingMB` without swap (no cap when below 1), at most 4096
// tasks, the lowest processor weight.
Command inScope(const Command& command, const std::string& systemdRun, const std::string& unit, std::int64_t ceilingMB);

// The path of systemd-run when the user's service manager answers on its private socket
// ($XDG_RUNTIME_DIR/systemd/private); empty otherwise.
std::string scopeRunner();

// Kills every process of the user unit `unit` (SIGKILL to all), through systemctl; false
// when systemctl is missing or failed.
bool killUnit(const std::string& unit);

// Kills every unit of the user's service manager whose name begins with `prefix`.
void killUnits(const std::string& prefix);

}  // namespace GuestLaunch
