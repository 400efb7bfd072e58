/*
 * Builds both listings by walking the pids under the given root and reading each process's files
 * in turn. A process whose needed reads fail is left out, so a listing can be empty text, while an
 * absent result means that no pid was found at all.
 */
#include "VantorCore/Readings/ProcessListing.hpp"

#include "Platform/ProcFs.hpp"

#include <algorithm>
#include <vector>

namespace ProcessListing {

namespace {

void addLine(std::string& listing, std::string line) {
    std::replace(line.begin(), line.end(), '\n', ' ');
    listing += line + '\n';
}

}  // namespace

std::optional<std::string> commands(const std::filesystem::path& procRoot) {
    const std::vector<std::int32_t> pids = ProcFs::pids(procRoot);
    if (pids.empty()) return std::nullopt;
    std::string listing;
    for (std::int32_t pid : pids) {
        const auto stat = ProcFs::stat(procRoot, pid, false);
        const auto arguments = ProcFs::commandLine(procRoot, pid);
        if (!stat || !arguments || arguments->empty()) continue;
        std::string line = stat->comm;
        for (const std::string& argument : *arguments) line += " " + argument;
        addLine(listing, std::move(line));
    }
    return listing;
}

std::optional<std::string> programs(const std::filesystem::path& procRoot, std::uint32_t uid) {
    const std::vector<std::int32_t> pids = ProcFs::pids(procRoot);
    if (pids.empty()) return std::nullopt;
    std::string listing;
    for (std::int32_t pid : pids) {
        const auto status = ProcFs::status(procRoot, pid);
        // Tested before the other reads, so a process of another user costs only its status.
        if (!status || status->effectiveUid != uid) continue;
        std::string program = ProcFs::executable(procRoot, pid).value_or("");
        const auto arguments = ProcFs::commandLine(procRoot, pid);
        // An executable /usr/bin/python3.11 started as python3 gives "/usr/bin/python3.11
        // python3"; with the executable unreadable, just "python3".
        if (arguments && !arguments->empty() && arguments->front() != program)
            program += (program.empty() ? "" : " ") + arguments->front();
        if (program.empty()) {
            const auto stat = ProcFs::stat(procRoot, pid, false);
            if (!stat) continue;
            program = stat->comm;
        }
        addLine(listing, std::to_string(pid) + " " + program);
    }
    return listing;
}

}  // namespace ProcessListing
