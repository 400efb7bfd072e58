// Ending a job's process tree and the start-time bookkeeping behind every signal to it.

#include "VantorCore/Queue/JobProbe.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace JobProbe {

namespace {

bool stillRuns(std::int32_t pid, std::uint64_t recorded) {
    return recorded != 0 && ProcessSignals::alive(pid, recorded);
}

}  // namespace

std::uint64_t startTime(std::int32_t pid) { return ProcessSignals::startTicks(pid).value_or(0); }

StartTimes startTimes(const std::vector<std::int32_t>& pids) {
    StartTimes recorded;
    for (std::int32_t pid : pids) {
        if (!recorded.count(pid)) recorded[pid] = startTime(pid);
    }
    return recorded;
}

bool anyStill(const StartTimes& recorded) {
    for (const auto& [pid, ticks] : recorded) {
        if (stillRuns(pid, ticks)) return true;
    }
    return false;
}

void killIfStill(const StartTimes& recorded) {
    const std::int32_t self = static_cast<std::int32_t>(::getpid());
    for (const auto& [pid, ticks] : recorded) {
        // ProcessSignals checks the start again through the pidfd it signals with.
        if (pid != self && ticks != 0) ProcessSignals::send(pid, ticks, SIGKILL);
    }
}

void end(std::int32_t root, double grace) {
    if (root < 2) return;
    const std::vector<std::int32_t> tree = JobQueue::processTree(root, JobQueue::parentTable());
    StartTimes recorded = startTimes(tree);
    std::vector<std::uint64_t> ticks;
    for (std::int32_t pid : tree) ticks.push_back(recorded[pid]);
    JobQueue::terminate(tree, ticks);

    if (grace > 0 && std::isfinite(grace)) std::this_thread::sleep_for(std::chrono::duration<double>(grace));

    // Children started during the grace are ended too, while the root is still there to
    // name them.
    if (stillRuns(root, recorded[root])) {
        for (std::int32_t pid : JobQueue::processTree(root, JobQueue::parentTable())) {
            if (!recorded.count(pid)) recorded[pid] = startTime(pid);
        }
    }
    killIfStill(recorded);
}

}  // namespace JobProbe
