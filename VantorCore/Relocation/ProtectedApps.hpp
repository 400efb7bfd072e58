#pragma once
// The applications the uninstaller never lists or removes: Safari's identifier, this
// application's bundle identifier and its desktop file id.

#include <string_view>

namespace Uninstall {

// True for a protected identifier; an empty one never is.
bool isProtectedBundleID(std::string_view id);

}  // namespace Uninstall
