#pragma once
// Calls that can block for as long as something outside holds them up (a read of a process
// stuck in the kernel, a keychain that never answers), run under a deadline so that none
// stalls the collector: `withDeadline` runs the call on a worker thread and waits at most the
// given seconds; a call that overruns is abandoned, counts as stuck until it returns, and its
// late result is dropped. While `stuckLimit` calls are stuck, every further call answers none
// at once without starting.
//
// The caller cannot tell an empty answer, a call past its deadline and a refused call apart.
// A call may outlive its caller, so it must capture values only, never references to the
// caller's frame. The process runs one instance (`process()`), made on first use and never
// destroyed: calls stuck at exit would otherwise be waited for, or freed under their feet,
// by exit's destructors (the collector ends with _exit after its final save for the same
// reason). Tests make their own. Any thread may call.

#include "VantorCore/Readings/ProcessDetailsQueue.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class NetTrailBoundedReads {
public:
    using Reader = std::function<std::optional<std::string>(std::int32_t pid)>;

    // The parent check and the trail key's keychain item.
    static constexpr double longDeadline = 5.0;
    // Reads of another process (command line, working folder).
    static constexpr double standardDeadline = 1.0;
    static constexpr std::size_t standardStuckLimit = 8;

    explicit NetTrailBoundedReads(double deadline = standardDeadline, std::size_t stuckLimit = standardStuckLimit);

    // The process's instance: standard deadline and limit.
    static NetTrailBoundedReads& process();

    // `call`'s answer when it returns one within `seconds`; none when it answers none,
    // throws, overruns or is refused.
    template <class T> std::optional<T> withDeadline(double seconds, std::function<std::optional<T>()> call) const {
        auto answer = std::make_shared<std::optional<T>>();
        bool finished = run(seconds, [answer, call = std::move(call)] {
            try {
                *answer = call();
            } catch (...) {
                answer->reset();  // a call that fails has no answer, as one that cannot read
            }
        });
        if (!finished) return std::nullopt;
        return std::move(*answer);
    }

    // `reader` run under this object's deadline and the shared stuck limit.
    Reader bound(Reader reader) const;

    // Calls past their deadline that have not returned yet.
    std::size_t stuck() const;

private:
    struct Shared;
    // Runs `work` on a worker; true when it finished within `seconds` (its effects are then
    // visible to the caller), false when it was refused or abandoned.
    bool run(double seconds, std::function<void()> work) const;

    double deadline_;
    std::shared_ptr<Shared> shared_;
};
