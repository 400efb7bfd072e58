/*
 * Builds smartctl's arguments, runs it through the bounded runner and finds the program.
 */
#include "Platform/Smartctl.hpp"

#include "Platform/ProgramPath.hpp"

#include <unistd.h>

namespace Smartctl {

std::vector<std::string> arguments(const std::string& disk) {
    return {"--json", "-i", "-H", "-A", "-n", "standby", "/dev/" + disk};
}

Bounded::Result run(const std::string& program, const std::string& disk, double timeoutSeconds) {
    Bounded::Options options;
    options.environment = std::vector<std::string>{"LC_ALL=C"};
    return Bounded::run(program, arguments(disk), timeoutSeconds, options);
}

std::string find(const char* searchPath) {
    std::string found = ProgramPath::find("smartctl", searchPath);
    if (!found.empty()) return found;
    // An ordinary user's PATH often leaves out /usr/sbin, so this place is tried by itself.
    const char* fixed = "/usr/sbin/smartctl";
    return ::access(fixed, X_OK) == 0 ? fixed : "";
}

}  // namespace Smartctl
