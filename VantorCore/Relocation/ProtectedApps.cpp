#include "VantorCore/Relocation/ProtectedApps.hpp"

#include <set>
#include <string>

namespace Uninstall {

bool isProtectedBundleID(std::string_view id) {
    static const std::set<std::string, std::less<>> protectedIDs{"com.apple.Safari", "com.plorva.TavrinVantor",
                                                                 "tavrin-kelvane"};
    return protectedIDs.contains(id);
}

}  // namespace Uninstall
