// tavvan-term-host: the terminal session host with the remote gateway beside it, the program
// `tavvan term-host` hands its process to.

#include "tavvan/CommandLine.hpp"
#include "tavvan/Commands.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) arguments.emplace_back("tavvan-term-host");
    return tavvan::termHostCommand(tavvan::CommandLine(arguments));
}
