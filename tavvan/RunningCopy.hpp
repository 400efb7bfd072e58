#pragma once
// A process asked to end, as it was when it was read: its pid and start ticks, so a pid
// taken over by another process since is never signalled.

#include <chrono>
#include <cstdint>
#include <thread>

namespace RemoteServices {

struct RunningCopy {
    std::int32_t pid = 0;
    std::uint64_t startTicks = 0;
    friend bool operator<(const RunningCopy& a, const RunningCopy& b) { return a.pid < b.pid; }
};

inline void pauseFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace RemoteServices
