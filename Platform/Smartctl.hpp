#pragma once
// smartmontools' smartctl asked for one disk's identity, health and attribute table as
// JSON, without waking a disk that sleeps: `smartctl --json -i -H -A -n standby /dev/sdX`,
// with LC_ALL=C as its whole environment.

#include "Platform/Bounded.hpp"

#include <string>
#include <vector>

namespace Smartctl {

// How long one run may take before it is killed.
inline constexpr double deadline = 20;

// The arguments for the disk `disk` ("sdb"); the caller has checked the name.
std::vector<std::string> arguments(const std::string& disk);

// Runs `program` (an absolute path) on `disk` with the bounded runner.
Bounded::Result run(const std::string& program, const std::string& disk, double timeoutSeconds = deadline);

// smartctl on `searchPath` (a PATH value), else /usr/sbin/smartctl when it is executable;
// empty when there is neither.
std::string find(const char* searchPath);

}  // namespace Smartctl
