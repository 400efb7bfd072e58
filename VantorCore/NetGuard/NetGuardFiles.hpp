#pragma once
// The internet guard's files in the data directory as other processes meet them: the
// status and history the runner publishes, and the one-slot mailbox through which a
// command reaches the runner. Every file uses the reference-date form; no lock is taken,
// as each file is only ever replaced whole.

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardCommand.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace NetGuardFiles {

inline constexpr const char* statusName = "netguard-status.json";
inline constexpr const char* commandName = "netguard-command.json";
inline constexpr const char* historyName = "netguard-history.json";
// A status whose date lies this far or farther from now, either way, is not used.
inline constexpr double staleAfter = 60;
// The most of a command file that is read: a command is a few dozen bytes.
inline constexpr std::uint64_t largestCommand = 64 * 1024;

// The command file claimed by a taker: the command file's name with ".taken" added.
std::filesystem::path claimedFile(const std::filesystem::path& directory);

// Writes the command, replacing one not yet taken. The directory is not created. False
// when it could not be encoded or written.
bool send(const NetGuardCommand& command, const std::filesystem::path& directory);

// Claims the waiting command by renaming it, reads it and deletes the claimed file. The
// command when it decoded and its date lies less than freshFor from `now`; else nothing.
// A leftover claimed file from an interrupted take is deleted first.
std::optional<NetGuardCommand> take(const std::filesystem::path& directory, Date now);

// The runner's status; nothing when missing, undecodable, switched off or stale.
std::optional<NetGuardStatus> status(const std::filesystem::path& directory, Date now);

// The recorded switches, oldest first; empty on any failure.
std::vector<NetGuardHistoryEntry> history(const std::filesystem::path& directory);

}  // namespace NetGuardFiles
