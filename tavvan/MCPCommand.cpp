#include "tavvan/Commands.hpp"
#include "tavvan/MCPServer.hpp"
#include "tavvan/StatusMemory.hpp"

#include <csignal>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <unistd.h>

namespace tavvan {

int mcpCommand(const CommandLine&) {
    // A client that goes away closes our standard output: the write then fails and the
    // server ends quietly instead of being killed by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard input read in buffered pieces straight from its descriptor, as std::cin
    // reads it once it leaves stdio: the standard streams are not made at all, so no
    // other command pays for making them at every start.
    __gnu_cxx::stdio_filebuf<char> input(STDIN_FILENO, std::ios::in, BUFSIZ);
    std::istream in(&input);
    // status.json decoded once before the first question, not while an agent waits.
    statusMemory().warm();
    MCPServer server;
    server.run(in, STDOUT_FILENO);
    return 0;
}

}  // namespace tavvan
