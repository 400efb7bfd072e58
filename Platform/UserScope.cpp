/*
 * Asks the user's service manager, through busctl, to place a running process in a new transient
 * scope, then polls the process's cgroup until it shows up there. An answer from busctl is not
 * enough for success: the cgroup path must end in the unit's name.
 */
#include "Platform/UserScope.hpp"

#include "Platform/Bounded.hpp"

#include <chrono>
#include <thread>

namespace UserScope {

namespace {

// Longer than busctl's own `--timeout=10`, which leaves it time to report that timeout itself.
constexpr double busctlSeconds = 15;
// The scope's job may still be running when busctl answers.
constexpr int arrivalChecks = 50;
// With 50 checks this waits about one second in all.
constexpr auto arrivalPause = std::chrono::milliseconds(20);

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::vector<std::string> startArguments(const std::string& unit, pid_t pid) {
    // The counts belong to the encoding: "3" must match the properties that follow, "1" the
    // process ids, and the last "0" is an empty list of auxiliary units.
    return {"--user", "--timeout=10", "call", "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
            "org.freedesktop.systemd1.Manager", "StartTransientUnit", "ssa(sv)a(sa(sv))", unit, "fail", "3",
            "PIDs", "au", "1", std::to_string(pid), "Delegate", "b", "true", "Description", "s",
            "Tavrin Kelvane background priority", "0"};
}

std::string start(const std::string& busctl, const std::string& unit, pid_t pid, const Cgroups::Roots& roots) {
    if (busctl.empty()) throw Cgroups::CgroupError("busctl is not installed");
    const Bounded::Result result = Bounded::run(busctl, startArguments(unit, pid), busctlSeconds);
    if (result.status != 0) {
        std::string why = result.errors.empty() ? "status " + std::to_string(result.status) : result.errors;
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw Cgroups::CgroupError("the service manager made no scope: " + why);
    }
    for (int i = 0; i < arrivalChecks; ++i) {
        std::optional<std::string> now = Cgroups::of(roots, pid);
        if (!now) throw Cgroups::CgroupError("process " + std::to_string(pid) + " ended");
        // The slash makes the whole last component match, so "a.scope" is not found in
        // "/ba.scope".
        if (endsWith(*now, "/" + unit)) return *now;
        std::this_thread::sleep_for(arrivalPause);
    }
    throw Cgroups::CgroupError("process " + std::to_string(pid) + " did not arrive in " + unit);
}

}  // namespace UserScope
