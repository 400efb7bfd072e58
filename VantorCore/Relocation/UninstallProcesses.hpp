#pragma once
// Which of the current user's processes run from an installed application: the places
// each process runs from are its executable, the AppImage it was started from (its
// APPIMAGE variable) and the application folder of its Flatpak sandbox.

#include <cstdint>
#include <string>
#include <vector>

namespace Uninstall {

struct ProcessPlaces {
    std::int32_t pid = 0;
    std::vector<std::string> places;
};

// The current user's processes under `procRoot`, read within 2 seconds, in the table's
// order.
std::vector<ProcessPlaces> userProcessPlaces(const std::string& procRoot);

// Some process runs from the app at `appPath` (one of its places is the app or lies in it).
bool runsFrom(const std::vector<ProcessPlaces>& processes, const std::string& appPath);

// The value of `name` in a NUL-separated environment block.
std::string environmentValue(const std::string& block, const std::string& name);

}  // namespace Uninstall
