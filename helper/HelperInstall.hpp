#pragma once
// Installing the helper as a system service: its copy under the root-only program
// folder, a socket unit only the installing user (and root) may connect to, the service
// unit that runs the copy hardened, and a polkit rule that lets that user restart that
// unit and nothing else. Uninstalling removes all of it. An install refuses paths that a
// unit file cannot carry (control characters), and one that fails while writing takes
// away the folders and files it made.

#include "helper/HelperOptions.hpp"

#include <ostream>
#include <string>

// The units' and the rule's texts (for tests and for the installer).
std::string helperSocketUnit(uid_t uid);
std::string helperServiceUnit(const std::filesystem::path& copy, const std::filesystem::path& app, uid_t uid);
std::string helperPolkitRule(const std::string& userName);

// Each returns the process's exit status and writes what went wrong to `errors`.
int installHelper(const HelperOptions& options, std::ostream& errors);
int uninstallHelper(const HelperOptions& options, std::ostream& errors);
