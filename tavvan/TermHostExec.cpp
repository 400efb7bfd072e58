// `tavvan term-host` as the tool runs it: the host, with the remote gateway and its secure
// links, is a program of its own beside the tool (tavvan-term-host), so the commands agents
// run most often never load the TLS and crypto libraries the gateway needs. This hands the
// process over to it, keeping its pid and arguments.

#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavvan {

int termHostExecCommand(const CommandLine& line) {
    const std::string host = (std::filesystem::path(ownProgramPath(line)).parent_path() / "tavvan-term-host").string();
    std::vector<std::string> arguments = line.arguments();
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(host.c_str(), argv.data());
    printError("term-host: " + host + ": " + std::strerror(errno));
    return 1;
}

}  // namespace tavvan
