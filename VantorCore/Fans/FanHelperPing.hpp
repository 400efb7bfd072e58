#pragma once
// The application's `--fan-helper-ping`: asks the running helper for its status and prints it.

#include <filesystem>
#include <iosfwd>

namespace FanHelperPing {

// The helper's socket: $TAVRIN_FAN_HELPER_SOCKET when set and not empty (tests run a
// helper of their own), else the installed helper's.
std::filesystem::path socketPath();

// Prints the helper's status text and answers 0; "error: " and the reason and 1 when
// there is no link; "error: no answer in 5 s" and 2 when it does not answer in time.
int ping(const std::filesystem::path& socket, std::ostream& out, double timeoutSeconds = 5);

}  // namespace FanHelperPing
