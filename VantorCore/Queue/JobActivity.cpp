#include "VantorCore/Queue/JobActivity.hpp"

namespace {

bool active(const JobActivitySample& before, const JobActivitySample& now, double seconds) {
    if (before.outputBytes.value_or(0) != now.outputBytes.value_or(0)) return true;
    // A total that went down means a process of the tree ended unseen: something happened.
    if (now.cpuNanos < before.cpuNanos) return true;
    if (static_cast<double>(now.cpuNanos - before.cpuNanos) / 1e9 > JobActivity::cpuShare * seconds) return true;
    const std::uint64_t disk = now.diskBytes > before.diskBytes ? now.diskBytes - before.diskBytes : 0;
    return static_cast<double>(disk) > JobActivity::diskPerSecond * seconds;
}

}  // namespace

void JobActivity::add(const JobActivitySample& sample) {
    const std::optional<JobActivitySample> previous = last;
    last = sample;
    if (!previous) return;
    double step = sample.uptime - previous->uptime;
    const bool held = previous->stopped || sample.stopped;
    if (!(step >= 0) || step == 0 || held) return;  // also a step that is not a number
    if (step > maxStep) step = maxStep;
    running += step;
    silent = active(*previous, sample, step) ? 0 : silent + step;
}
