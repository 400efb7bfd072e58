#pragma once
// The phases of the guard's step, in the order the step runs them. Each changes the
// record and adds to the step being built. Used by the step only.

#include "VantorCore/Guard/GuardStep.hpp"
#include "VantorCore/Guard/GuardStepScene.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

enum class LoadLevel;

namespace GuardStepPhases {

// Slowing and its release (GuardSlowing.cpp).
void noteHeat(OverloadGuard& record, LoadLevel level, Date now);
void checkReadyThreads(OverloadGuard& record, LoadLevel level, const std::vector<ProcessSample>& tasks,
                       const std::function<int(std::int32_t)>& readyThreads);
void startOrEndRelease(OverloadGuard& record, Date now);
void followChildren(OverloadGuard& record, const GuardStepScene& scene);
void releaseBatch(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, Date now);
void liftProtected(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, bool slowingAtStart);
void demoteNew(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, Date now);

// Pausing while memory is in danger (GuardPausing.cpp).
void noteMemory(OverloadGuard& record, std::string_view pressure, double swapOuts, Date now);
void continueTrees(OverloadGuard& record, OverloadGuard::Step& step, Date now);
void pauseLargest(OverloadGuard& record, OverloadGuard::Step& step, const GuardStepScene& scene, Date now);

}  // namespace GuardStepPhases
