#pragma once
// Where the uninstaller's applications live, as path rules shared by its listing, its
// removal and its retry.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Uninstall {

// The canonical path of an existing item, every link followed; absent when it is missing.
std::optional<std::string> realPath(const std::string& path);
// The names of a folder's entries ("." and ".." left out) in listing order; nothing when
// it cannot be listed.
std::vector<std::string> namesIn(const std::string& folder);
// `path` is `folder` itself or lies below it.
bool isWithin(std::string_view path, std::string_view folder);
// `path` lies strictly below `folder`.
bool isBelow(std::string_view path, std::string_view folder);

// A file name ending in ".AppImage", in any letter case.
bool isAppImageName(std::string_view name);
// The last component of `path` without a ".AppImage" or ".app" ending: the name a
// failure keeps as its app.
std::string appNameOf(const std::string& path);

// The Flatpak installations' application folders: the user's (in the data home of
// `home`) and the system's.
std::string userFlatpakApps(const std::string& home);
inline constexpr const char* systemFlatpakApps = "/var/lib/flatpak/app";
// A Flatpak application id, safe as one path component and as a program argument.
bool isFlatpakId(std::string_view id);
// The id of the user's Flatpak whose application folder `path` is.
std::optional<std::string> userFlatpakId(const std::string& path, const std::string& home);
// An application the system owns and only its own tools remove: a snap or a Flatpak of
// the system's installation.
bool isSystemManaged(const std::string& path);

}  // namespace Uninstall
