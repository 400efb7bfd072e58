#include "tavvan/Commands.hpp"
#include "tavvan/MCPServer.hpp"
#include "tavvan/StatusMemory.hpp"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace tavvan {

int mcpCommand(const CommandLine&) {
    // A client that goes away closes our standard output: the write then fails and the
    // server ends quietly instead of being killed by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    // status.json decoded once before the first question, not while an agent waits.
    statusMemory().warm();
    MCPServer server;
    server.run(std::cin, STDOUT_FILENO);
    return 0;
}

}  // namespace tavvan
