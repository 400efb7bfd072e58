#pragma once
// The processor and memory cards' link to the desktop's own system monitor: the first of a
// few known desktop entries installed in the application folders, started on its own,
// outside this process's lifetime. Without one the link does nothing.

#include <optional>
#include <string>
#include <vector>

namespace SystemMonitorLink {

// The desktop file ids looked for, in order of preference.
const std::vector<std::string>& knownEntries();

// The command of the first known entry found, folder by folder in their order of
// precedence for each id in turn; entries that are hidden or start nothing are passed
// over. Field codes ("%U") are left out of the command. `root` is put in front of each
// folder when it is read.
std::optional<std::vector<std::string>> command(const std::vector<std::string>& applicationFolders,
                                                const std::string& root = "/");

// Starts the system monitor found in this system's application folders, detached; false
// when none is installed or it could not be started.
bool open();

}  // namespace SystemMonitorLink
