/*
 * Polls a process by pid and start ticks until it is gone or a steady-clock deadline passes.
 */
#include "VantorCore/Actions/QuitWatch.hpp"

#include "Platform/ProcessSignals.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace QuitWatch {

bool isAlive(std::int32_t pid, std::uint64_t startTicks) { return pid > 0 && ProcessSignals::alive(pid, startTicks); }

bool waitExit(std::int32_t pid, std::uint64_t startTicks, double timeout) {
    if (pid <= 0) return true;
    using Steady = std::chrono::steady_clock;
    // A limit beyond a year waits as long as a year does.
    const double limit = std::isfinite(timeout) ? std::min(timeout, 3.2e7) : (timeout > 0 ? 3.2e7 : 0.0);
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(limit));
    while (true) {
        if (!isAlive(pid, startTicks)) return true;
        // The process is looked at before the clock, so a timeout of 0 still gives one check, and
        // an exit during the last sleep answers true.
        if (Steady::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace QuitWatch
