#pragma once
// The step line of a trace strip: periods spent in one lane, and how they join into
// unbroken runs.

#include <chrono>
#include <vector>

namespace TavrinDesign {

using TracePoint = std::chrono::system_clock::time_point;

// Seconds from `from` to `to`, negative when `to` lies before `from`.
double traceSeconds(TracePoint from, TracePoint to);

struct TraceStep {
    TracePoint start;
    TracePoint end;  // when it ended, or the latest time seen
    int lane = 0;    // index into the lanes; clamped where used

    bool operator==(const TraceStep&) const = default;
};

// The longest pause between the end of one step and the start of the next that the
// line still bridges.
inline constexpr double traceRunJoinSeconds = 1.0;

using TraceRun = std::vector<TraceStep>;

// Splits the steps, in their order, into runs: a step joins the current run when it
// starts at most a second after the end of the run's last step (or before it), and
// opens a new run otherwise.
std::vector<TraceRun> traceRuns(const std::vector<TraceStep>& steps);

}  // namespace TavrinDesign
