/*
 * Compares whole names, case included, and edits the caller's vector in place.
 */
#include "Tavrin_Kelvane/Render/UpdatePicks.hpp"

#include <algorithm>

namespace Render {

void removingOwnName(std::vector<std::string>& names) { std::erase(names, std::string(ownAppName)); }

}  // namespace Render
