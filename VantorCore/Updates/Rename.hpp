#pragma once
// The names the product was installed under before it was renamed: the former display
// name and install names, and the current install name, by which a copy under its
// former name is recognised.

#include <string>

namespace Rename {

inline const std::string oldName = "Tavrin Vantor";
inline const std::string oldAppFile = "tavrin-vantor";
// The install name of the product now (its first file name).
inline const std::string newAppFile = "tavrin-kelvane";

}  // namespace Rename
