/*
 * Groups steps into runs in one pass, comparing each step's start with the end of the step just
 * before it; the input order is kept, not sorted.
 */
#include "TavrinDesign/TraceRuns.hpp"

namespace TavrinDesign {

double traceSeconds(TracePoint from, TracePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

std::vector<TraceRun> traceRuns(const std::vector<TraceStep>& steps) {
    std::vector<TraceRun> runs;
    for (const auto& step : steps) {
        // The empty test comes first because back() needs an element.
        if (runs.empty() || traceSeconds(runs.back().back().end, step.start) > traceRunJoinSeconds)
            runs.emplace_back();
        runs.back().push_back(step);
    }
    return runs;
}

}  // namespace TavrinDesign
