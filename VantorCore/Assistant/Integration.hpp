#pragma once
// The link between this system and the AI assistants of the current user: `tavvan`
// linked into the user's path as ~/.local/bin/tavvan, that link registered as the MCP
// server "tavrin-vantor" with Claude Code (through its own `claude mcp` command) and with
// Claude Desktop, and four hook groups in Claude Code's settings that run `tavvan hook`.
// Every operation is synchronous (files and child processes) and never throws: what went
// wrong becomes a report line or is left out. The application runs them off its GUI
// thread; `tavvan connect`, `disconnect` and `connection` call them directly.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Integration {

namespace fs = std::filesystem;

// Where the assistants keep what this part reads and edits.
struct Places {
    std::string linkPath;    // home/.local/bin/tavvan; every registration points here
    fs::path claudeSettings; // home/.claude/settings.json: the hook groups
    fs::path claudeJSON;     // home/.claude.json: Claude Code's own state, only read
    fs::path desktopFolder;  // configHome/Claude: Claude Desktop counts as installed when it is a folder
    fs::path desktopConfig;  // desktopFolder/claude_desktop_config.json

    static Places of(const fs::path& home, const fs::path& configHome);
    // The current user's: $HOME and $XDG_CONFIG_HOME (default ~/.config), read anew.
    static Places current();

    // Claude Desktop counts as installed: its configuration folder is a folder.
    bool desktopInstalled() const;
};

// The places and the outside program an operation works with.
struct Setup {
    Places places;
    // The `claude` command's absolute path, or none.
    std::function<std::optional<std::string>()> findClaude;
    // How long one run of `claude mcp` may take before it is killed with its group.
    double claudeTimeout = 60;

    // The current user's places and the usual lookup of `claude`: its installers' folders,
    // PATH, then the owner's login shell.
    static Setup current();
};

struct Status {
    bool cliLinked = false;              // the link's path leads to something (a dangling link does not)
    bool claudeCodeMCP = false;          // ~/.claude.json has "tavrin-vantor" in its mcpServers
    bool claudeCodeHooks = false;        // every row of the hook table is matched in the settings
    bool claudeDesktopInstalled = false; // Claude Desktop's configuration folder exists
    bool claudeDesktopMCP = false;       // its configuration has "tavrin-vantor" in its mcpServers
    std::optional<std::string> claudeCLI;

    // Both Claude Code parts are in place; the link and Claude Desktop do not count.
    bool connected() const { return claudeCodeMCP && claudeCodeHooks; }
    bool operator==(const Status&) const = default;
};

// The MCP server's name in every assistant.
inline constexpr const char* serverName = "tavrin-vantor";

Status status(const Setup& setup = Setup::current());

// What a connect did: its report lines, whether it refused to begin and whether any step
// was not taken (also when it refused).
struct ConnectReport {
    std::vector<std::string> lines;
    bool refused = false;
    bool failed = false;
};

// Links `executable` (an absolute path) and registers the link; the report lines in the
// order of the steps. Before anything changes, every step is checked: when one cannot be
// taken (a settings file that cannot be read, is not JSON or holds no object; a folder a
// file or the link goes to that takes no new file; something other than a link or a file
// where the link goes), nothing is done at all: one line for each names the file and why,
// and `refused` is set. A step that fails once begun is reported and sets `failed`; a link
// that could not be made ends the connect there, since every other step points at it.
ConnectReport connectReport(const std::string& executable, const Setup& setup = Setup::current());

// The lines of connectReport.
std::vector<std::string> connect(const std::string& executable, const Setup& setup = Setup::current());

// Removes what connect made (the backups stay); the report lines, none to three.
std::vector<std::string> disconnect(const Setup& setup = Setup::current());

// Brings this program's hook groups up to the current table when some row is missing
// and the link exists; writes nothing for an owner who never connected.
void refreshHooks(const Places& places = Places::current());

// Re-points `link` at the tool of the running copy's release folder `bundlePath`
// (ROOT/tavrin-kelvane-VERSION, ROOT one of `roots`, compared as text) when it still
// leads to the tool of a copy of the former name (".../tavrin-vantor-VERSION/bin/tavvan"
// or ".../tavrin-vantor/bin/tavvan", anywhere) or to that of a release folder beside it
// that is gone (what an update swapped out); true when it did. The link is replaced in
// one rename. The move of a copy of the former name re-points the link of the user who
// ran it; this catches every other user's link and a move that ended early.
bool relinkFromOldName(const std::string& bundlePath, const std::string& link, const std::vector<std::string>& roots);

// The hook command for a link at `linkPath`: the path and " hook", the path in single
// quotes when it holds anything but letters, digits and "/._+-" (a shell runs it).
std::string hookCommand(const std::string& linkPath);

// The outcome of one run of an outside program: its exit status (-1 when it could not
// start or did not end in time) and everything it wrote on stdout and stderr together.
struct Ran {
    int status = -1;
    std::string text;
    bool timedOut = false;
};

// Runs `program` with `arguments`: stdin /dev/null, stderr into stdout, the program's own
// folder first on PATH (so an npm-installed `claude` finds its `node`), killed with its
// process group after `timeoutSeconds`. A program that cannot start gives "cannot run "
// and its path.
Ran run(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds);

}  // namespace Integration
