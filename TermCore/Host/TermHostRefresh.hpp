#pragma once
// What the application asks of a running session host from outside: which version it is
// and how many sessions it has, what to do when it is not the current version, saving its
// sessions with their screens before it goes, and stopping this user's host processes.

#include "TermCore/Host/SavedSession.hpp"
#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "TermCore/Host/TermSessionStore.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Term::TermHostRefresh {

enum class Plan {
    none,                // the running host is current
    restart,             // stop it; the next client starts the current one
    captureThenRestart,  // save its sessions from outside first, then stop it
};

struct ProbeAnswer {
    // The version text the host reported; absent when it sent none.
    std::optional<std::string> version;
    std::size_t sessions = 0;
    // The port remote access listens on in the host's process; absent while none listens.
    std::optional<std::uint16_t> listenPort;

    friend bool operator==(const ProbeAnswer&, const ProbeAnswer&) = default;
};

// The host's version, session count and remote listener; nothing when no host answers on `socket`, when
// the "welcome" and "sessions" answers did not both come within `timeout` seconds, or the
// host closed the connection first. Blocks the caller meanwhile.
std::optional<ProbeAnswer> probe(const std::string& socket, double timeout);

// The build number of a version "VERSION (BUILD)": the text between the first "(" and the
// first ")" read as a decimal number; nothing when a mark is missing, the ")" comes first,
// or the text is empty or not all digits.
std::optional<std::int64_t> buildNumber(std::string_view version);

// True when the version's build number is 49 or more: such a host saves its own sessions
// when it is stopped.
bool isRecentHost(const std::optional<std::string>& version);

// What to do with a running host of version `running` (none when it reported none) and
// `sessions` sessions, for a caller whose own version is `current`.
Plan plan(const std::optional<std::string>& running, const std::string& current, std::size_t sessions);

// Saves every session of the host on `socket` with its screen (the replay the host sends
// to a newly attached client) into `store`. True when the list and every screen came
// within `timeout` seconds; otherwise false and nothing is written. Blocks up to
// `timeout` plus 0.2 seconds plus a read of the process table.
bool capture(const std::string& socket, const TermSessionStore& store, double timeout);

// One listed session as a saved session: the command of the shell's newest child (when a
// program is in the foreground), the shell's current folder (else the listed one), and
// the Claude Code conversation of that command; no title and no kept command.
SavedSession savedSession(const TermSessionInfo& info, const ProcessMap& processes,
                          const std::filesystem::path& procRoot, const std::filesystem::path& home);
SavedSession savedSession(const TermSessionInfo& info, const ProcessMap& processes);

// The session hosts of user `uid` in a process table, ascending: executable ".../tavvan" or
// ".../tavvan-term-host" (also when that file was replaced or deleted since) run as
// "... term-host". A host whose executable cannot be read (it is not dumpable) is known by
// its argument 0, "tavvan" or "tavvan-term-host" with or without a folder.
std::vector<pid_t> hostProcesses(const ProcessMap& processes, uid_t uid);

// Sends SIGTERM to this user's session hosts (never to this process) and waits up to
// `timeout` seconds for them to end; the pids it signalled, ascending. A host still
// running at the deadline is left alone.
std::vector<pid_t> stopHosts(double timeout);

}  // namespace Term::TermHostRefresh
