#pragma once
// A cgroup of the user's own, made through the user's service manager: a transient
// scope that is handed a first process and delegated to the user, so the user may make
// child cgroups under it and write their settings. The service manager removes the
// scope once no process is left in it.

#include "Platform/Cgroups.hpp"

#include <string>
#include <sys/types.h>
#include <vector>

namespace UserScope {

// The arguments for busctl that ask the user's service manager for the transient scope
// `unit`, delegated, holding `pid`.
std::vector<std::string> startArguments(const std::string& unit, pid_t pid);

// Starts the scope with `busctl` (the program's path) and answers its cgroup path, read
// from where `pid` now is. Throws Cgroups::CgroupError when busctl is missing, fails or
// the process did not arrive in a cgroup of that name in time.
std::string start(const std::string& busctl, const std::string& unit, pid_t pid, const Cgroups::Roots& roots);

}  // namespace UserScope
