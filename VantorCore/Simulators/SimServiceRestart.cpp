#include "VantorCore/Simulators/SimService.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <csignal>
#include <unistd.h>

namespace SimService {

namespace {

// Asks the service to end, waits for it and kills it when it outlasts the rounds; the
// process is named by its start ticks throughout, so a reused pid is never signalled.
void stop(std::int32_t pid, std::uint64_t ticks, const RestartSettings& settings) {
    if (ticks == 0) return;
    ProcessSignals::send(pid, ticks, SIGTERM);
    for (int round = 0; round < settings.stopRounds && ProcessSignals::alive(pid, ticks); ++round) {
        settings.sleep(settings.stopInterval);
    }
    if (ProcessSignals::alive(pid, ticks)) ProcessSignals::send(pid, ticks, SIGKILL);
}

bool settled(const SimHealth& health) {
    return health.state == SimHealth::State::notResponding || (health.state == SimHealth::State::ok && health.misses <= 0);
}

}  // namespace

SimHealth restart(const std::string& actor, const RestartSettings& settings) {
    std::optional<std::int32_t> pid = settings.findService();
    if (pid && *pid > 1 && *pid != static_cast<std::int32_t>(::getpid())) {
        std::uint64_t ticks = ProcessSignals::startTicks(*pid).value_or(0);
        stop(*pid, ticks, settings);
        VantorStore::appendAction(settings.actionsFile, VantorStore::Action{settings.now(), actor, "simulators_restarted", *pid,
                                                                             std::string(serviceName), "simulator service restarted"});
    }
    settings.resetHealth();
    SimHealth first = settings.forcedCheck();
    // Without xcrun no service can come up, so a second check could only say the same.
    if (settled(first) || settings.xcrun.empty()) return first;
    settings.sleep(settings.secondCheckPause);
    return settings.forcedCheck();
}

}  // namespace SimService
