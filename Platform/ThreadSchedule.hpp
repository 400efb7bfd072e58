#pragma once
// The calling thread's scheduler counts from /proc/thread-self/schedstat (kernels built with
// scheduler statistics): how long it has waited on a run queue for a processor, and how many
// times it was put on one. A thread put on a processor again has been off it, asleep or
// preempted; a preempted thread waits on the run queue, a sleeping one does not, so the
// time off a processor less the time queued is time asleep.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ThreadSchedule {

struct Counts {
    std::chrono::nanoseconds queued{0};  // waited on a run queue
    std::int64_t runs = 0;               // times put on a processor

    bool operator==(const Counts&) const = default;
};

// "RUNTIME QUEUED RUNS" in nanoseconds, nanoseconds and a count; none when the text is not that.
std::optional<Counts> parse(std::string_view text);

// The counts of the thread that made it, read with one pread each time; that thread's only.
class Reader {
public:
    Reader();  // unreadable when the kernel keeps no such counts
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool readable() const { return fd_ >= 0; }
    std::optional<Counts> read() const;

private:
    int fd_ = -1;
};

}  // namespace ThreadSchedule
