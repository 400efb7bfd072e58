#pragma once
// Uninstalling applications: an installed application and a file it left behind. Only
// the fields read so far are here.

#include "Platform/Clock.hpp"
#include "VantorCore/Relocation/ProtectedApps.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace Uninstall {

struct App {
    std::string name;
    std::string path;
    std::optional<std::string> bundleID;
    std::optional<std::string> version;
    std::optional<std::int64_t> bytes;  // absent until measured
    std::optional<Date> lastUsed;
    bool running = false;

    friend bool operator==(const App&, const App&) = default;
};

struct Leftover {
    std::string path;
    std::string folder;                 // the library folder it was found in
    std::optional<std::int64_t> bytes;  // absent when not measured
    bool byName = false;                // found by the application's name alone

    friend bool operator==(const Leftover&, const Leftover&) = default;
};

// Why an uninstall step failed, in English.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Moves the file or folder at `path` to the user's trash (freedesktop, never a copy).
// Throws Failure with the trash's reason.
void moveToTrash(const std::string& path);


}  // namespace Uninstall
