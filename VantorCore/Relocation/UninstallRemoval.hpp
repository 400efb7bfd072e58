#pragma once
// The removal step a run or retry uses when the caller gives none.

#include "VantorCore/Relocation/Uninstall.hpp"

namespace Uninstall {

// With `permanently`, deleteNow, the mount points it leaves added to `leftAlone`;
// otherwise moveToTrash, answering false, except that a user Flatpak is always
// uninstalled at once (true).
Removal defaultRemoval(bool permanently, std::vector<std::string>* leftAlone);

}  // namespace Uninstall
