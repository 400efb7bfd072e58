#include "tavvan/ClaudeRemoteServer.hpp"

#include "tavvan/MCPCatalogue.hpp"

#include <algorithm>

using nlohmann::json;

namespace ClaudeRemoteCatalogue {
namespace {

enum Kind { s, i, b };

struct Property {
    const char* name;
    json schema;
};

json type(Kind kind) { return {{"type", kind == s ? "string" : kind == i ? "integer" : "boolean"}}; }

Property p(const char* name, Kind kind) { return {name, type(kind)}; }

json objectSchema(const std::vector<Property>& properties, const std::vector<std::string>& required) {
    json props = json::object();
    for (const Property& property : properties) props[property.name] = property.schema;
    return {{"type", "object"}, {"properties", props}, {"required", required}};
}

// Annotations: read-only tools carry three keys, the others also destructive and idempotent.
json annotations(const char* title, bool readOnly, bool destructive, bool idempotent, bool openWorld) {
    json a = {{"readOnlyHint", readOnly}, {"openWorldHint", openWorld}, {"title", title}};
    if (!readOnly) {
        a["destructiveHint"] = destructive;
        a["idempotentHint"] = idempotent;
    }
    return a;
}

json tool(const char* name, const char* description, json schema, json annotation) {
    return {{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}, {"annotations", std::move(annotation)}};
}

json connectorTools() {
    const json editItem = objectSchema({p("old_text", s), p("new_text", s), p("expected_replacements", i)}, {"old_text", "new_text"});
    return json::array({
        tool("mac_info",
             "This Mac's name, Tavrin Kelvane version, the folders the file tools may use, and what the owner allowed (writing files, commands, the owner's own terminal sessions).",
             objectSchema({}, {}), annotations("Mac info", true, false, false, false)),
        tool("read_file",
             "Read a text file (lines offset…offset+limit-1; negative offset counts from the end, -50 = the last 50 lines; line_numbers adds them) or an image (png, jpeg, gif, webp up to 700 KB) inside the allowed folders. Long answers end with where to read on.",
             objectSchema({p("path", s), p("offset", i), p("limit", i), p("line_numbers", b)}, {"path"}),
             annotations("Read file", true, false, false, false)),
        tool("write_file",
             "Write a text file (mode rewrite, the default, or append) inside the allowed folders. The folder must exist.",
             objectSchema({p("path", s), p("content", s), {"mode", {{"type", "string"}, {"enum", {"rewrite", "append"}}}}},
                          {"path", "content"}),
             annotations("Write file", false, true, false, false)),
        tool("edit_file",
             "Replace exact text in a file. Each edit's old_text must occur expected_replacements times (default 1), or nothing is changed and the closest lines are shown. Several edits apply together or not at all. dry_run shows the change without writing.",
             objectSchema({p("path", s), p("old_text", s), p("new_text", s), p("expected_replacements", i), p("dry_run", b),
                           {"edits", {{"type", "array"}, {"items", editItem}}}},
                          {"path"}),
             annotations("Edit file", false, true, false, false)),
        tool("list_directory",
             "A folder's contents ([D] folder, [F] file with size, [L] link), depth 1-3, at most 500 entries; build and VCS folders are not opened.",
             objectSchema({p("path", s), p("depth", i), p("hidden", b)}, {"path"}),
             annotations("List folder", true, false, false, false)),
        tool("search_files",
             "Find files by name (a glob such as *.swift) and/or by content (text, or a regular expression with regex: true) under a folder. Skips .git, node_modules, DerivedData, .build and secrets; at most `limit` hits (200) and 15 s.",
             objectSchema({p("path", s), p("name", s), p("content", s), p("regex", b), p("case_sensitive", b), p("limit", i)}, {"path"}),
             annotations("Search files", true, false, false, false)),
        tool("file_info", "Size, type, dates and permissions of a file or folder.",
             objectSchema({p("path", s)}, {"path"}), annotations("File info", true, false, false, false)),
        tool("create_directory", "Create a folder (and its parents) inside the allowed folders.",
             objectSchema({p("path", s)}, {"path"}), annotations("Create folder", false, false, true, false)),
        tool("move_file",
             "Move or rename a file or folder; both places inside the allowed folders; never over an existing one. There is no delete tool.",
             objectSchema({p("source", s), p("destination", s)}, {"source", "destination"}),
             annotations("Move file", false, false, false, false)),
        tool("run_command",
             "Run a shell command (zsh -lc) in the owner's graphical session, as the owner. Waits up to `wait` seconds (default 20, max 60) and returns the output and exit code, or a job id while it still runs (command_output reads on). heavy: true for builds, tests, simulators, downloads: it waits its turn in the Mac's queue of AI work. With heavy, limit (\"2h\", \"none\") ends it after that much run time. Output is a pipe, not a terminal: for interactive programs use term_new.",
             objectSchema({p("command", s), p("cwd", s), p("wait", i), p("heavy", b), p("label", s), p("limit", s)}, {"command"}),
             annotations("Run command", false, true, false, true)),
        tool("command_output",
             "More output of a job from byte `from` (the last answer says where), waiting up to `wait` seconds (max 60) for new output or its end.",
             objectSchema({p("job", s), p("from", i), p("wait", i)}, {"job"}), annotations("Command output", true, false, false, false)),
        tool("command_input",
             "Send text (and a newline unless enter is false) to a running job's standard input.",
             objectSchema({p("job", s), p("text", s), p("enter", b)}, {"job", "text"}),
             annotations("Command input", false, false, false, false)),
        tool("command_stop", "Stop a job and everything it started (SIGTERM; force: SIGKILL).",
             objectSchema({p("job", s), p("force", b)}, {"job"}), annotations("Stop command", false, true, false, false)),
        tool("command_list", "This connection's jobs: running ones and those that ended in the last hour.",
             objectSchema({}, {}), annotations("List commands", true, false, false, false)),
        tool("screenshot",
             "A picture of the Mac's screen (the main display, or `display` 2, 3…), scaled down to fit.",
             objectSchema({p("display", i)}, {}), annotations("Screenshot", true, false, false, false)),
        tool("term_list",
             "Tavrin Kelvane's terminal sessions on this Mac: id, title, folder, what runs; `mine` marks the ones this connection opened.",
             objectSchema({}, {}), annotations("List terminals", true, false, false, false)),
        tool("term_read",
             "A terminal session's screen and up to `lines` lines of history (default 200) as plain text.",
             objectSchema({p("session", s), p("lines", i)}, {"session"}), annotations("Read terminal", true, false, false, false)),
        tool("term_send",
             "Type into a terminal session: `text`, then `keys` in order (enter, tab, esc, up, down, left, right, backspace, ctrl-c, ctrl-d, ctrl-z, ctrl-l, ctrl-r…).",
             objectSchema({p("session", s), p("text", s), {"keys", {{"type", "array"}, {"items", {{"type", "string"}}}}}}, {"session"}),
             annotations("Type in terminal", false, true, false, true)),
        tool("term_new",
             "Open a new Kelvane terminal session (a shell in `cwd`, or `command` run in it); the owner sees it in Tavrin Kelvane. Returns its id.",
             objectSchema({p("command", s), p("cwd", s), p("title", s)}, {}), annotations("New terminal", false, false, false, true)),
        tool("term_close", "End a terminal session this connection opened.",
             objectSchema({p("session", s)}, {"session"}), annotations("Close terminal", false, true, false, false)),
    });
}

}  // namespace
}  // namespace ClaudeRemoteCatalogue

using namespace ClaudeRemoteCatalogue;

const std::vector<std::string>& ClaudeRemoteServer::localTools() {
    static const std::vector<std::string> names{"system_status", "list_processes", "queue_status",
                                                "disk_report",   "disk_volumes",   "action_history"};
    return names;
}

bool ClaudeRemoteServer::isWriteTool(const std::string& name) {
    return name == "write_file" || name == "edit_file" || name == "create_directory" || name == "move_file";
}

bool ClaudeRemoteServer::isCommandTool(const std::string& name) {
    static const std::vector<std::string> names{"run_command", "command_output", "command_input", "command_stop",
                                                "command_list", "screenshot",    "term_list",     "term_read",
                                                "term_send",    "term_new",      "term_close"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

json ClaudeRemoteServer::catalogue() {
    json all = json::array();
    for (const MCPCatalogue::Tool& local : MCPCatalogue::allTools()) {
        const auto& names = localTools();
        if (!local.built || std::find(names.begin(), names.end(), local.name) == names.end()) continue;
        json object = MCPCatalogue::toolObject(local);
        object["annotations"] = {{"readOnlyHint", true}, {"openWorldHint", false}, {"title", local.name}};
        all.push_back(std::move(object));
    }
    for (json& own : connectorTools()) all.push_back(std::move(own));
    return all;
}
