/*
 * Exchanges commands, status and history between processes through files in one directory. send
 * fills the command slot and take empties it, while status and history just read; the caller
 * supplies `now`, against which command and status dates are checked.
 */
#include "VantorCore/NetGuard/NetGuardFiles.hpp"

#include "Platform/Files.hpp"

#include <cmath>
#include <cstdio>

namespace NetGuardFiles {

namespace fs = std::filesystem;

fs::path claimedFile(const fs::path& directory) { return directory / (std::string(commandName) + ".taken"); }

bool send(const NetGuardCommand& command, const fs::path& directory) {
    std::optional<std::string> bytes = Json::toJson(command, Json::Form::reference);
    if (!bytes) return false;
    return Files::writeAtomically(directory / commandName, *bytes);
}

std::optional<NetGuardCommand> take(const fs::path& directory, Date now) {
    const fs::path claimed = claimedFile(directory);
    Files::remove(claimed);
    // The rename is the claim: of several takers only one moves the file, and a command
    // written after it waits for the next take.
    if (std::rename((directory / commandName).c_str(), claimed.c_str()) != 0) return std::nullopt;
    std::optional<std::string> bytes = Files::readRegular(claimed, largestCommand);
    // Deleted before decoding, so a malformed or outdated command is dropped and not met again.
    Files::remove(claimed);
    if (!bytes) return std::nullopt;
    std::optional<NetGuardCommand> command = Json::fromJson<NetGuardCommand>(*bytes, Json::Form::reference);
    // Written as a negated "less than" so that a difference that is not a number is refused too.
    if (!command || !(std::fabs(Clock::secondsBetween(command->date, now)) < NetGuardCommand::freshFor)) return std::nullopt;
    return command;
}

std::optional<NetGuardStatus> status(const fs::path& directory, Date now) {
    std::optional<std::string> bytes = Files::read(directory / statusName);
    if (!bytes) return std::nullopt;
    std::optional<NetGuardStatus> status = Json::fromJson<NetGuardStatus>(*bytes, Json::Form::reference);
    // A caller cannot tell a guard switched off from one without a status.
    if (!status || !status->enabled) return std::nullopt;
    // A date 59 seconds ahead or behind passes, 60 does not.
    if (!(std::fabs(Clock::secondsBetween(status->date, now)) < staleAfter)) return std::nullopt;
    return status;
}

std::vector<NetGuardHistoryEntry> history(const fs::path& directory) {
    std::optional<std::string> bytes = Files::read(directory / historyName);
    if (!bytes) return {};
    // An unreadable history looks the same as an empty one.
    return Json::fromJson<std::vector<NetGuardHistoryEntry>>(*bytes, Json::Form::reference).value_or(std::vector<NetGuardHistoryEntry>{});
}

}  // namespace NetGuardFiles
