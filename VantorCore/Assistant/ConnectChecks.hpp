#pragma once
// What connect looks at before it changes anything: whether each of its steps can be
// taken. Included by the integration's sources and tests only.

#include "VantorCore/Assistant/Integration.hpp"

#include <string>
#include <vector>

namespace Integration {

// True when the link at `linkPath` already leads to `executable`, as stored.
bool linkedTo(const std::string& linkPath, const std::string& executable);

// The steps of a connect with these places that cannot be taken, in the order of the
// steps, one line for each naming the file and why and ending "; nothing was changed".
// Empty when every step can be taken.
std::vector<std::string> connectRefusals(const std::string& executable, const Places& places);

}  // namespace Integration
