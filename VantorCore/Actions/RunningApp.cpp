#include "VantorCore/Actions/RunningApp.hpp"

#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"

#include <csignal>
#include <optional>
#include <unistd.h>

namespace RunningApp {

namespace {

bool signalApp(std::int32_t pid, std::uint64_t startTicks, int signal) {
    if (pid <= 1 || pid == static_cast<std::int32_t>(::getpid())) return false;
    // The user is the status file's effective uid: the owner of the proc files is root
    // for a process that is not dumpable.
    std::optional<ProcFs::Status> status = ProcFs::status(ProcFs::defaultRoot, pid);
    if (!status || status->effectiveUid != static_cast<std::uint32_t>(::getuid())) return false;
    return ProcessSignals::send(pid, startTicks, signal) == ProcessSignals::Outcome::sent;
}

}  // namespace

bool terminate(std::int32_t pid, std::uint64_t startTicks) { return signalApp(pid, startTicks, SIGTERM); }

bool forceTerminate(std::int32_t pid, std::uint64_t startTicks) { return signalApp(pid, startTicks, SIGKILL); }

}  // namespace RunningApp
