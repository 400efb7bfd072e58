#pragma once
// What the cleanup preview finds at preview time rather than in the fixed catalogue:
// installers, idle project build folders, simulator device folders of removed runtimes,
// and the dynamic targets (temporary files, old logs, partial downloads, old tool
// versions, Homebrew leftovers, simulator runtimes and images). The preview calls these
// and the run hands every item to `removeDynamic` before removing paths itself.

#include "Platform/Clock.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Cleanup {

// Installer files older than a day in Downloads and Desktop, ascending.
std::vector<std::string> oldInstallers(Date now);
// Idle build folders under the project roots (may begin with "~"), ascending.
std::vector<std::string> projectBuildFolders(const std::vector<std::string>& roots, Date now);
// Device folders of simulators whose runtime is gone.
std::vector<std::string> unavailableSimulatorFolders();

// Executables of running processes, the in-use list of the dynamic finders.
std::vector<std::string> runningExecutables();
// The dynamic items in table order. `running`: names of all running processes.
std::vector<Item> dynamicItems(const std::set<std::string>& running, const std::vector<std::string>& inUse,
                               bool userFolders, Date now);
// Removes `item` when its id is one of the specially removed dynamic targets and answers
// the error texts (empty when everything went); nothing for any other id.
std::optional<std::vector<std::string>> removeDynamic(const Item& item);

}  // namespace Cleanup
