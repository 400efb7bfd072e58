/*
 * Turns the process's arguments into one command call and its exit status. A request for help is
 * answered first; otherwise the command word is looked up in a table of plain function pointers,
 * and the first match runs with the whole command line. A word that matches nothing prints the
 * usage.
 */
#include "tavvan/Dispatch.hpp"

#include "VantorCore/Config/CLIHelp.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/Usage.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace tavvan {

namespace {

using Command = int (*)(const CommandLine&);

struct Entry {
    const char* word;
    Command command;
};

// Tried in this order; the whole word must match.
const Entry commandTable[] = {
    {"status", statusCommand},
    {"top", topCommand},
    {"jobs", jobsCommand},
    {"threads", threadsCommand},
    {"wait", waitCommand},
    {"run", runCommand},
    {"keep", keepCommand},
    {"runners", runnersCommand},
    {"queue", queueCommand},
    {"quota", quotaCommand},
    {"notch", notchCommand},
    {"simulators", simulatorsCommand},
    {"stop", stopCommand},
    {"disk", diskCommand},
    {"watch", watchCommand},
    {"move", moveCommand},
    {"clean", cleanCommand},
    {"du", duCommand},
    {"uninstall", uninstallCommand},
    {"updates", updatesCommand},
    {"testflight", testflightCommand},
    {"history", historyCommand},
    {"term-host", termHostExecCommand},
    {"live", liveCommand},
    {"term", termCommand},
    {"remote", remoteCommand},
    {"mcp", mcpCommand},
    {"hook", hookCommand},
    {"connect", connectCommand},
    {"disconnect", disconnectCommand},
    {"connection", connectionCommand},
    {"netguard", netguardCommand},
    {"explain", explainCommand},
    {"sensors", sensorsCommand},
    {"probe", probeCommand},
    {"nettrail", nettrailCommand},
    {"nettrail-selftest", nettrailSelfTestCommand},
};

}  // namespace

int run(int argc, char** argv) {
    // Line buffering makes each finished line reach a pipe or file at once, which matters for
    // commands that run long. It must be set before anything is written to the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> arguments(argv, argv + argc);
    // A process can be started with no arguments at all, and the help test below steps past
    // element 0, so there must be one.
    if (arguments.empty()) arguments.emplace_back("tavvan");
    CommandLine line(arguments);

    if (CLIHelp::wanted(std::vector<std::string>(arguments.begin() + 1, arguments.end()))) {
        printUsage();
        return 0;
    }
    // With no word given this is "status", so a bare `tavvan` reports the load.
    const std::string word = line.commandWord();
    for (const Entry& entry : commandTable)
        if (word == entry.word) return entry.command(line);
    printUsage();
    // Usage that was asked for is a success; an unknown word gets the same text with status 2, so
    // scripts can tell a mistyped command.
    return word == "help" || word == "--help" || word == "-h" ? 0 : 2;
}

}  // namespace tavvan
