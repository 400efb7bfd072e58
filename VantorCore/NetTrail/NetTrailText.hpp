#pragma once
// The texts of a new-owner alert, for a notice on this machine and for pushes to paired
// phones, in Russian, Hebrew or English.

#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <string>
#include <utility>

namespace NetTrailText {

// Title and body. "ru" gives Russian, "he" Hebrew, any other code English.
std::pair<std::string, std::string> alert(const NetTrailAlert& alert, const std::string& language);

// A new random collapse key for one push: "nt" and 14 lower-case Latin letters.
std::string collapseKey();

}  // namespace NetTrailText
