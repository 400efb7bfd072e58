// tavvan-term-host: the terminal session host with the remote gateway beside it, the program
// `tavvan term-host` hands its process to; `tavvan remote dump` and `remote update`, which
// need the same TLS and crypto libraries, are handed over the same way.

#include "tavvan/CommandLine.hpp"
#include "tavvan/Commands.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) arguments.emplace_back("tavvan-term-host");
    const tavvan::CommandLine line(arguments);
    if (arguments.size() > 2 && arguments[1] == "remote") {
        if (arguments[2] == "dump") return tavvan::remoteDump(line);
        if (arguments[2] == "update") return tavvan::remoteUpdate(arguments);
    }
    return tavvan::termHostCommand(line);
}
