#pragma once
// Starting a program on a clean slate: the given descriptors (or /dev/null) as standard
// input, output and error, no other descriptor of this
// process, an empty signal mask and default dispositions, in a process group or a
// session of its own. Nobody waits for it here: the caller reaps it.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ProcessSpawn {

enum class Detach {
    processGroup,  // a group of its own in this session: it can be signalled as a group
    session,       // a session of its own: no controlling terminal, not in this group
};

struct Request {
    // The program's path, used as it is (PATH is not searched) and as its argument 0.
    std::string executable;
    // The arguments after argument 0.
    std::vector<std::string> arguments;
    // The whole environment ("NAME=value" entries); null: this process's environment.
    const std::vector<std::string>* environment = nullptr;
    // The working folder; empty: this process's. A folder that cannot be entered makes
    // the start fail.
    std::string workingFolder;
    // Standard input; -1: /dev/null.
    int input = -1;
    // Standard output and error; -1: /dev/null.
    int output = -1;
    int errors = -1;
    Detach detach = Detach::processGroup;
};

// The started program's pid, or 0 when it could not be started (errno then says why).
pid_t start(const Request& request);

}  // namespace ProcessSpawn
