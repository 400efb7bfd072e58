#pragma once
// The icon an app is shown with: the one its desktop entry names (a file, a theme icon,
// or a picture inside an AppImage), else a generic app icon of our own.

#include <QIcon>

#include <optional>
#include <string>

QIcon appIcon(const std::string& bundlePath, const std::optional<std::string>& bundleID);

// The icon a release folder's own desktop entry (share/applications/FILE.desktop) names:
// a file, a picture inside the folder or a theme icon; nothing when it names none found.
std::optional<QIcon> releaseIcon(const std::string& folder, const std::string& fileName);

// The generic icon: a rounded tile with a window on it.
QIcon genericAppIcon();
