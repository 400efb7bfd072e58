#pragma once
// The icon an app is shown with: the one its desktop entry names (a file, a theme icon,
// or a picture inside an AppImage), else a generic app icon of our own.

#include <QIcon>

#include <optional>
#include <string>

QIcon appIcon(const std::string& bundlePath, const std::optional<std::string>& bundleID);

// The generic icon: a rounded tile with a window on it.
QIcon genericAppIcon();
