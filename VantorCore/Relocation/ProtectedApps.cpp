/*
 * Keeps the protected identifiers in one set, built on first use and shared by every caller, and
 * tests membership in it.
 */
#include "VantorCore/Relocation/ProtectedApps.hpp"

#include <set>
#include <string>

namespace Uninstall {

const std::set<std::string>& protectedBundleIDs() {
    static const std::set<std::string> ids{"com.apple.Safari", "com.plorva.TavrinVantor", "tavrin-kelvane"};
    return ids;
}

bool isProtectedBundleID(std::string_view id) { return protectedBundleIDs().contains(std::string(id)); }

}  // namespace Uninstall
