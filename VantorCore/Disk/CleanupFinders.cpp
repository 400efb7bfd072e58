/*
 * Gives an empty answer for each finder defined here, so with these definitions the preview gains
 * no found paths and removeDynamic leaves every item to its caller.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

namespace Cleanup {

std::vector<std::string> oldInstallers(Date) { return {}; }
std::vector<std::string> projectBuildFolders(const std::vector<std::string>&, Date) { return {}; }
std::vector<std::string> unavailableSimulatorFolders() { return {}; }
std::vector<std::string> runningExecutables() { return {}; }
std::vector<Item> dynamicItems(const std::set<std::string>&, const std::vector<std::string>&, bool, Date) { return {}; }
std::optional<std::vector<std::string>> removeDynamic(const Item&) { return std::nullopt; }

}  // namespace Cleanup
