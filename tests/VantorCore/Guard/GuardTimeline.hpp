#pragma once
// A scripted run of the guard's step: a record, the processes of the current sample and
// a clock that the test moves by giving each step its second since the start.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Guard/GuardStep.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// What one step is told besides the processes and the time.
struct GuardTick {
    LoadLevel level = LoadLevel::ok;
    std::string pressure = "normal";
    double swapOuts = 0;
    bool enabled = true;
    std::int64_t ceilingMB = 0;
    std::int64_t guestCeilingMB = 0;
    bool simulators = true;
    std::map<std::string, std::string> deviceNames;
    std::set<std::int32_t> running;
    std::optional<std::set<std::int32_t>> guests = std::set<std::int32_t>{};  // absent: the guest jobs' file
    std::function<int(std::int32_t)> readyThreads;
};

inline constexpr std::uint64_t MiB = 1048576;
inline constexpr std::uint64_t GiB = 1073741824;

inline ProcessSample process(std::int32_t pid, std::int32_t ppid, std::string name, std::uint64_t bytes = 0,
                             ProcessCategory category = ProcessCategory::aiTask) {
    ProcessSample sample;
    sample.pid = pid;
    sample.ppid = ppid;
    sample.name = std::move(name);
    sample.path = "/usr/bin/" + sample.name;
    sample.memoryBytes = bytes;
    sample.category = category;
    return sample;
}

class GuardTimeline {
public:
    OverloadGuard record;
    std::vector<ProcessSample> tasks;

    Date at(double seconds) const {
        return start_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    }

    OverloadGuard::Step step(double seconds, const GuardTick& tick = {}) {
        return record.step(tick.level, tick.pressure, tick.swapOuts, tasks, tick.enabled, tick.ceilingMB,
                           tick.guestCeilingMB, tick.simulators, tick.deviceNames, tick.running, tick.guests,
                           at(seconds), tick.readyThreads);
    }

    // Steps every `every` seconds from `from` up to `to` (both included); the steps'
    // lists and events are gathered per second.
    std::map<double, OverloadGuard::Step> run(double from, double to, double every, const GuardTick& tick = {}) {
        std::map<double, OverloadGuard::Step> steps;
        for (double t = from; t <= to; t += every) steps[t] = step(t, tick);
        return steps;
    }

    void remove(std::int32_t pid) {
        std::erase_if(tasks, [&](const ProcessSample& sample) { return sample.pid == pid; });
    }

private:
    Date start_ = Clock::fromSecondsSinceReference(800000000);
};

inline GuardTick hot() {
    GuardTick tick;
    tick.level = LoadLevel::overloaded;
    return tick;
}

inline GuardTick critical() {
    GuardTick tick;
    tick.pressure = "critical";
    return tick;
}

using Pids = std::vector<std::int32_t>;

// Readable failures: a paused tree and an event as their fields.
inline void PrintTo(const OverloadGuard::Paused& tree, std::ostream* out) {
    *out << "{root " << tree.root << " \"" << tree.name << "\" pids";
    for (std::int32_t pid : tree.pids) *out << " " << pid;
    *out << " bytes " << tree.bytes << " since " << Clock::secondsSinceReference(tree.since) << "}";
}

inline void PrintTo(const OverloadGuard::Event& event, std::ostream* out) {
    using Event = OverloadGuard::Event;
    if (auto e = event.as<Event::Slowed>()) *out << "slowed(" << e->count << ")";
    if (auto e = event.as<Event::Restored>()) *out << "restored(" << e->count << ")";
    if (auto e = event.as<Event::PausedTree>()) {
        *out << "paused(";
        PrintTo(e->tree, out);
        *out << ")";
    }
    if (auto e = event.as<Event::Resumed>()) {
        *out << "resumed(";
        PrintTo(e->tree, out);
        *out << (e->byTime ? ", byTime)" : ")");
    }
    if (auto e = event.as<Event::CeilingHit>()) *out << "ceilingHit(" << e->name << ", " << e->bytes << ")";
    if (auto e = event.as<Event::GuestCeilingHit>()) {
        *out << "guestCeilingHit(" << e->name << ", " << e->bytes << ", " << e->guest << ")";
    }
}
