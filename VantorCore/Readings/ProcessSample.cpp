/*
 * Decides who may stop a process; two absent agent pids never count as a match.
 */
#include "VantorCore/Readings/ProcessSample.hpp"

bool ProcessSample::killable(std::optional<std::int32_t> agent) const {
    if (category != ProcessCategory::aiTask) return false;
    if (orphaned) return true;
    return agent && agentPid && *agent == *agentPid;
}
