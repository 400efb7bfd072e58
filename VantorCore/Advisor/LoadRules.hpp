#pragma once
// The load rules of the assessment: seven groups (CPU, memory, swap, heat, run queue,
// hung processes, boot disk), of which each fires at most its first matching rule.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <string>
#include <vector>

// One fired rule with its texts: detailed English with figures, and short texts in
// English, Russian and Hebrew (logical order).
struct LoadReason {
    LoadLevel level = LoadLevel::ok;
    std::string reason;
    std::string en;
    std::string ru;
    std::string he;

    friend bool operator==(const LoadReason&, const LoadReason&) = default;
};

namespace LoadRules {

// The fired rules in rule order (not yet sorted by severity).
std::vector<LoadReason> fired(const SystemMetrics& metrics, const std::vector<std::string>& hung);

// The reasons ordered most severe first; equal levels keep their order.
std::vector<LoadReason> ordered(std::vector<LoadReason> reasons);

}  // namespace LoadRules
