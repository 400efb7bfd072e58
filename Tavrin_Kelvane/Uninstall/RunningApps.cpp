/*
 * Turns an app's path into pid and start-tick pairs taken at one moment, which the signal and wait
 * functions then use without listing the app's processes again, so one started later is not
 * covered.
 */
#include "Tavrin_Kelvane/Uninstall/RunningApps.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <chrono>
#include <csignal>
#include <thread>

namespace RunningApps {

std::vector<Instance> of(const std::string& appPath) {
    std::vector<Instance> out;
    for (const std::int32_t pid : Uninstall::processes(appPath)) {
        // A pid whose start ticks can't be read is left out, since nothing could later tell it
        // from a reused one.
        if (const std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(pid)) out.push_back({pid, *ticks});
    }
    return out;
}

void terminate(const Instance& instance, bool force) {
    ProcessSignals::send(instance.pid, instance.ticks, force ? SIGKILL : SIGTERM);
}

bool isTerminated(const Instance& instance) { return !ProcessSignals::alive(instance.pid, instance.ticks); }

void waitTerminated(const std::vector<Instance>& instances, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        bool all = true;
        for (const Instance& i : instances) {
            if (!isTerminated(i)) {
                all = false;
                break;
            }
        }
        // Tested after the pass, so zero seconds still checks once.
        if (all || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void killAll(const std::string& appPath) {
    for (const Instance& i : of(appPath)) terminate(i, true);
}

}  // namespace RunningApps
