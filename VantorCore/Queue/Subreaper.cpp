#include "VantorCore/Queue/Subreaper.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Subreaper {

namespace {

struct Listed {
    std::vector<std::int32_t> pids;
    std::vector<std::uint64_t> ticks;
};

Listed listed() {
    Listed out;
    const std::int32_t self = static_cast<std::int32_t>(::getpid());
    for (std::int32_t pid : JobQueue::processTree(self, JobQueue::parentTable())) {
        if (pid == self) continue;
        if (std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(pid)) {
            out.pids.push_back(pid);
            out.ticks.push_back(*ticks);
        }
    }
    return out;
}

using Clock = std::chrono::steady_clock;

// The children of this process's main thread, to which the kernel hands every orphan;
// none when it does not list them.
std::optional<std::vector<pid_t>> handedChildren() {
    const std::string self = std::to_string(::getpid());
    const std::optional<std::string> text = Files::read("/proc/" + self + "/task/" + self + "/children");
    if (!text) return std::nullopt;
    std::vector<pid_t> children;
    const char* at = text->data();
    const char* const end = text->data() + text->size();
    while (at < end) {
        pid_t pid = 0;
        auto [next, error] = std::from_chars(at, end, pid);
        if (error != std::errc()) {
            ++at;
            continue;
        }
        at = next;
        if (pid > 0) children.push_back(pid);
    }
    return children;
}

// Whether this process has no child left but an `own` that has ended; none when the kernel
// does not list children. `own` is seen ended before the list is read: a process's children
// are handed over before it shows as ended, so a list read after that holds them all, where
// one read first can miss a child its ending parent hands over a moment later.
std::optional<bool> onlyOwnLeft(pid_t own) {
    if (own > 0 && ProcessSignals::startTicks(own)) return false;
    const std::optional<std::vector<pid_t>> children = handedChildren();
    if (!children) return std::nullopt;
    return std::all_of(children->begin(), children->end(), [&](pid_t pid) { return pid == own; });
}

}  // namespace

bool become() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

std::vector<std::int32_t> below() { return listed().pids; }

void reapHandedOver(pid_t own) {
    for (pid_t pid : handedChildren().value_or(std::vector<pid_t>{}))
        if (pid != own) ::waitpid(pid, nullptr, WNOHANG);
}

void endBelow(double grace, pid_t own) {
    // Without a child other than an `own` that has ended (and so has none) nothing is below.
    reapHandedOver(own);
    if (onlyOwnLeft(own).value_or(false)) return;
    Listed first = listed();
    if (!first.pids.empty()) JobQueue::terminate(first.pids, first.ticks);
    const auto graceEnds = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(grace));
    for (;;) {
        reapHandedOver(own);
        if (listed().pids.empty() && onlyOwnLeft(own).value_or(true)) return;
        if (Clock::now() >= graceEnds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto killEnds = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        Listed left = listed();
        for (std::size_t i = 0; i < left.pids.size(); ++i) ProcessSignals::send(left.pids[i], left.ticks[i], SIGKILL);
        reapHandedOver(own);
        if (left.pids.empty() || Clock::now() >= killEnds) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace Subreaper
