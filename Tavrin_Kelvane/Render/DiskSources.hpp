#pragma once
// Where the cleanup and uninstaller pictures take this machine's live readings from: the
// cleanup items, the installed apps and each app's leftovers, all measured within 20 s;
// and the home folder the disk pictures name. Tests hand in their own.

#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Render {

struct DiskSources {
    std::function<std::vector<Cleanup::Item>()> cleanupItems;
    std::function<std::vector<Uninstall::App>()> installedApps;
    std::function<std::vector<Uninstall::Leftover>(const Uninstall::App& app, const std::vector<Uninstall::App>& all)>
        leftovers;
    // The uninstaller's home, whose sandbox folder the demo failures lie in.
    std::string uninstallHome;
    // The disk report's home.
    std::string diskHome;

    // This machine's.
    static DiskSources live();
};

// The disk pages over `sources`.
Outcome diskPages(RenderRun& run, std::string_view file, const DiskSources& sources);

}  // namespace Render
