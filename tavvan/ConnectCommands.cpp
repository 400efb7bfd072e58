// `tavvan connect`, `disconnect` and `connection`: the link to the AI assistants, made,
// removed and reported by the integration; each prints what it returns.

#include "VantorCore/Assistant/Integration.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <string>

namespace tavvan {

namespace {

const char* said(bool value) { return value ? "true" : "false"; }

}  // namespace

int connectCommand(const CommandLine& line) {
    const Integration::ConnectReport report = Integration::connectReport(ownProgramPath(line));
    // The refusal applies to the report as a whole, so its lines all go to one stream: standard
    // error when refused, standard output otherwise.
    for (const std::string& text : report.lines) report.refused ? printError(text) : printLine(text);
    // The status follows a separate field from the one that picks the stream.
    return report.failed ? 1 : 0;
}

// Takes no options and returns 0 whatever the report lines say.
int disconnectCommand(const CommandLine&) {
    for (const std::string& report : Integration::disconnect()) printLine(report);
    return 0;
}

int connectionCommand(const CommandLine&) {
    const Integration::Status status = Integration::status();
    // Installation is tested first, so "not connected" is said only of an installed app.
    const char* desktop = !status.claudeDesktopInstalled ? "not installed"
                          : status.claudeDesktopMCP      ? "connected"
                                                         : "not connected";
    printLine(std::string("CLI link: ") + said(status.cliLinked) + ", Claude Code MCP: " + said(status.claudeCodeMCP) +
              ", hooks: " + said(status.claudeCodeHooks) + ", Claude Desktop: " + desktop +
              ", claude CLI: " + status.claudeCLI.value_or("not found"));
    return 0;
}

}  // namespace tavvan
