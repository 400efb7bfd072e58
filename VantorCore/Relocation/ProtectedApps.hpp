#pragma once
// The applications the uninstaller never lists or removes: Safari's identifier, this
// application's bundle identifier and its desktop file id.

#include <set>
#include <string>
#include <string_view>

namespace Uninstall {

// Compared exactly; "" is not among them.
const std::set<std::string>& protectedBundleIDs();
// True for a protected identifier; an empty one never is.
bool isProtectedBundleID(std::string_view id);

}  // namespace Uninstall
