#pragma once
// The sample quit suggestion of the documentation pictures: the AI's proposal to quit the
// given apps while it builds a project.

#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Store/QuitSuggestion.hpp"

#include <vector>

// A new pending suggestion from the AI listing every app given, in order.
QuitSuggestion makeDemoSuggestion(const std::vector<AppGroup>& apps);
