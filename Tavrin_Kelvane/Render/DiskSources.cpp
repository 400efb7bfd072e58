/*
 * Bundles this machine's readings as functions with fixed arguments, so that making the sources
 * starts no cleanup preview or app listing; each runs when a page calls it, and again on a further
 * call. The two home folders are taken at once as plain strings.
 */
#include "Tavrin_Kelvane/Render/DiskSources.hpp"

#include "Tavrin_Kelvane/Render/DemoRecords.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Store/RequestFolders.hpp"

namespace Render::DiskSourcesFile {
namespace {

// Seconds each live measurement may take.
constexpr double measureTimeout = 20.0;

}  // namespace
}  // namespace Render::DiskSourcesFile

namespace Render {

DiskSources DiskSources::live() {
    using namespace DiskSourcesFile;
    DiskSources sources;
    sources.cleanupItems = [] {
        return Cleanup::preview(VantorConfig::load(), measureTimeout, VantorStore::scanUserFolders());
    };
    sources.installedApps = [] {
        return Uninstall::installedApps(true, measureTimeout, Uninstall::home(), Uninstall::roots());
    };
    sources.leftovers = demoLeftoversOf;
    sources.uninstallHome = Uninstall::home();
    sources.diskHome = DiskUsage::home();
    return sources;
}

}  // namespace Render
