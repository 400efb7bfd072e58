#pragma once
// Whether a command line asks for the usage text. Help words that belong to text passed
// through (after "--", or typed into a terminal session) are not a request for help.

#include <string>
#include <vector>

namespace CLIHelp {

// `arguments` without the program name, in order.
bool wanted(const std::vector<std::string>& arguments);

}  // namespace CLIHelp
