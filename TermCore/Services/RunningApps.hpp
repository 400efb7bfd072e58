#pragma once
// The running apps a paired phone is shown, and which process its request to quit one
// designates. Linux has no registry of running applications, so one is read off a
// process table: a process belongs to the installed application whose install root its
// program (or its nearest ancestor's) lies in, and it stands for that application, as
// a registered process, when its parent is not of the same application. The install root
// is the app's bundle path, the desktop file id its bundle identifier, and an app whose
// desktop entry says NoDisplay=true is a background one. Nothing keeps state.

#include "Platform/AppRoots.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteStatusRows.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Term::RunningApps {

// One registered process of an app.
struct Registered {
    std::int32_t pid = 0;
    bool regular = false;  // shown as an app of its own (no NoDisplay=true)
    bool operator==(const Registered&) const = default;
};

// What the registry says of one process.
struct Identity {
    std::optional<std::string> bundle;  // the install root
    std::optional<std::string> id;      // the desktop file id
    bool regular = false;
    bool operator==(const Identity&) const = default;
};

// The process a quit request names (absent for the Simulator app, whose simulators are
// shut down instead), or its refusal.
struct QuitTarget {
    std::optional<RemoteResult> refused;
    std::optional<std::int32_t> pid;
};

// Command names of a terminal's foreground that count as an idle shell.
inline const std::set<std::string> shellNames = {"zsh", "-zsh", "bash", "-bash", "fish", "sh",
                                                 "tcsh", "ksh", "dash", "nu", "login"};

// Apps neither listed nor quit: the file manager's, ours under any of our names (and at
// `ownRoot`, where this program is installed), and the system's own.
bool isProtected(const std::string& bundlePath, const std::optional<std::string>& bundleID,
                 const std::optional<std::string>& ownRoot = std::nullopt);
// The reading's program or its arguments start with "bundlePath/".
bool isInsideBundle(const ProcessReading& reading, const std::string& bundlePath);

// The registry of one process table, with the lookups the quit resolution needs.
class Registry {
public:
    // The processes of user `uid` in the table, judged by the catalogue's install roots
    // and desktop entries.
    Registry(const ProcessMap& processes, const std::shared_ptr<const AppRoots::Catalogue>& catalogue, std::uint32_t uid);
    // A registry of given owners (pid to install root) and registered processes.
    Registry(std::map<std::int32_t, std::string> owners, std::map<std::int32_t, Identity> registered,
             std::optional<std::string> ownRoot = std::nullopt);
    // The install root the process belongs to (its own program's, else its nearest
    // ancestor's); nothing for one of no application.
    std::optional<std::string> ownerOf(std::int32_t pid) const;
    // The record of a registered process; nothing for any other pid.
    std::optional<Identity> identity(std::int32_t pid) const;
    // The registered processes of the app with that desktop file id, lowest pid first.
    std::vector<std::int32_t> pidsForBundleID(const std::string& id) const;
    // The owner's processes of each install root, lowest pid first.
    const std::map<std::string, std::vector<std::int32_t>>& ownerPids() const { return ownerPids_; }
    // Where this program is installed, when it is an installed application.
    const std::optional<std::string>& ownRoot() const { return ownRoot_; }

private:
    std::map<std::int32_t, std::string> owners_;
    std::map<std::int32_t, Identity> registered_;
    std::map<std::string, std::vector<std::int32_t>> ownerPids_;
    std::optional<std::string> ownRoot_;
};

// The command name of the process when it is its terminal's foreground; nothing else.
using ForegroundCommand = std::function<std::optional<std::string>(std::int32_t pid)>;
ForegroundCommand terminalForeground(const std::string& procRoot = "/proc");

// "queue" when one of the pids holds a job running here, else "terminal" when one of
// them (lowest first) is its terminal's foreground and not a shell; else nothing.
std::optional<std::string> busyReason(std::vector<std::int32_t> pids, const std::set<std::int32_t>& queueHolders,
                                      const ForegroundCommand& foreground);

// The rows, largest memory first, then by name; a synthetic "Simulator" row carries the
// booted simulators when there are any.
std::vector<RemoteRunningApp> rows(const std::vector<AppGroup>& apps, const std::map<std::string, Registered>& registered,
                                   const std::map<std::string, std::string>& busy,
                                   const std::optional<std::vector<RemoteSimulator>>& simulators,
                                   const std::optional<std::string>& ownRoot = std::nullopt);

// The list for the phone from one sample's groups and process table, the registry read
// from that table, the queue's tickets and the terminals' foregrounds.
std::vector<RemoteRunningApp> list(const std::vector<AppGroup>& apps, const Registry& registry,
                                   const std::vector<QueueTicket>& tickets, const ForegroundCommand& foreground,
                                   const std::optional<std::vector<RemoteSimulator>>& simulators);

// Which process `request` designates, by the request's pid while it is still that app,
// else by the app's registered processes (a regular one first), else by a process the
// registry does not know whose program lies inside the app.
QuitTarget quitTarget(const RemoteQuit& request, const std::vector<AppGroup>& apps, const ProcessMap& processes,
                      const Registry& registry);

}  // namespace Term::RunningApps
