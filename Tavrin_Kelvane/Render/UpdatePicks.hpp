#pragma once
// What the update pictures leave out of a report: the product itself among the
// applications whose feed did not answer (a copy run for pictures is no installed app).

#include <string>
#include <vector>

namespace Render {

// The product's name as the update report lists it.
inline constexpr const char* ownAppName = "Tavrin Kelvane";

// Drops every entry equal to the product's name; the others keep their order.
void removingOwnName(std::vector<std::string>& names);

}  // namespace Render
