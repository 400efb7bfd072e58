// tavvan-term-host: the terminal session host with the remote gateway beside it, the program
// `tavvan term-host` hands its process to; `tavvan remote dump` and `remote update`, which
// need the same TLS and crypto libraries, are handed over the same way.
//
// The program is not dumpable from its first step: its memory holds the link's static key
// and its environment is the owner's, keys and tokens included, while the guest jobs and
// assistant commands it starts run as the same user. Other processes of the user can then
// read neither (its /proc files belong to root) nor attach to it; the children it starts are
// dumpable again once they run a program of their own.

#include "tavvan/CommandLine.hpp"
#include "tavvan/Commands.hpp"

#include <string>
#include <sys/prctl.h>
#include <vector>

int main(int argc, char** argv) {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) arguments.emplace_back("tavvan-term-host");
    const tavvan::CommandLine line(arguments);
    if (arguments.size() > 2 && arguments[1] == "remote") {
        if (arguments[2] == "dump") return tavvan::remoteDump(line);
        if (arguments[2] == "update") return tavvan::remoteUpdate(arguments);
    }
    return tavvan::termHostCommand(line);
}
