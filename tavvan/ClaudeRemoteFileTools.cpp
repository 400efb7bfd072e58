#include "tavvan/ClaudeRemoteServer.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Paths.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Connector/ConnectorName.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"
#include "tavvan/MCPServer.hpp"

#include <algorithm>

#ifndef TAVVAN_VERSION
#define TAVVAN_VERSION "dev"
#endif

using nlohmann::json;

namespace ClaudeRemoteFileTools {
namespace {

RemoteFiles::Edit editFrom(const json& item) {
    RemoteFiles::Edit edit;
    if (auto old = ClaudeRemoteServer::string("old_text", item)) edit.old = *old;
    if (auto replacement = ClaudeRemoteServer::string("new_text", item)) edit.replacement = *replacement;
    auto expected = item.find("expected_replacements");
    edit.expected = expected != item.end() && expected->is_number() ? ClaudeRemoteServer::integer("expected_replacements", item).value_or(1) : 1;
    return edit;
}

std::string macInfo(const ClaudeRemote::Settings& settings, const RemotePaths& paths) {
    const json info = {
        {"mac", ClaudeRemote::connectorName()}, {"computer_name", RemoteIdentity::deviceName()},
        {"version", TAVVAN_VERSION},           {"folders", paths.folders()},
        {"write_files", settings.writeFiles},  {"commands", settings.commands},
        {"owner_sessions", settings.ownerSessions}, {"home", Paths::home().string()},
    };
    return info.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace
}  // namespace ClaudeRemoteFileTools

using namespace ClaudeRemoteFileTools;

ClaudeRemoteServer::Outcome ClaudeRemoteServer::localTool(const std::string& name, const json& arguments) {
    // Each call gets a fresh local server, one at a time: nothing carries over between calls.
    std::lock_guard<std::mutex> held(localLock_);
    MCPServer local;
    MCPServer::ToolResult result = local.callTool(name, arguments);
    return text(result.text, result.isError);
}

ClaudeRemoteServer::Outcome ClaudeRemoteServer::fileTool(const std::string& name, const json& arguments) {
    const ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
    const RemoteFiles files(RemotePaths::forSettings(settings));
    const std::optional<std::string> pathArgument = string("path", arguments);
    const std::string path = pathArgument.value_or("");
    try {
        if (name == "mac_info") return text(macInfo(settings, files.paths()));
        if (name == "read_file") {
            const std::int64_t limit = std::min<std::int64_t>(integer("limit", arguments).value_or(2000), 20000);
            RemoteFiles::Content content =
                files.read(path, integer("offset", arguments).value_or(1), limit, flag("line_numbers", arguments).value_or(false));
            if (content.kind == RemoteFiles::Content::Kind::image) {
                return Outcome{json::array({{{"type", "image"}, {"data", Base64::encoded(content.text)}, {"mimeType", content.mime}}}),
                               false, path};
            }
            return text(content.text, false, path);
        }
        if (name == "write_file") {
            return text(files.write(path, string("content", arguments).value_or(""), string("mode", arguments) == "append"),
                        false, path);
        }
        if (name == "edit_file") {
            std::vector<RemoteFiles::Edit> edits;
            if (arguments.contains("old_text") && arguments["old_text"].is_string()) {
                edits.push_back(RemoteFiles::Edit{arguments["old_text"].get<std::string>(), string("new_text", arguments).value_or(""),
                                                  integer("expected_replacements", arguments).value_or(1)});
            }
            if (arguments.contains("edits") && arguments["edits"].is_array()) {
                for (const json& item : arguments["edits"])
                    if (item.is_object()) edits.push_back(editFrom(item));
            }
            if (edits.empty()) return text("Give old_text and new_text, or edits.", true, path);
            const bool dryRun = flag("dry_run", arguments).value_or(false);
            return text(files.edit(path, edits, dryRun), false, dryRun ? path + " (dry run)" : path);
        }
        if (name == "list_directory") {
            const std::int64_t depth = std::clamp<std::int64_t>(integer("depth", arguments).value_or(1), 1, 3);
            return text(files.list(path, static_cast<int>(depth), flag("hidden", arguments).value_or(false)), false, path);
        }
        if (name == "search_files") {
            const std::optional<std::string> glob = string("name", arguments);
            const std::optional<std::string> content = string("content", arguments);
            const std::int64_t limit = std::clamp<std::int64_t>(integer("limit", arguments).value_or(200), 1, 500);
            const std::string summary = path + " " + (glob ? *glob : content.value_or(""));
            return text(files.search(path, glob, content, flag("regex", arguments).value_or(false),
                                     flag("case_sensitive", arguments).value_or(false), static_cast<int>(limit)),
                        false, summary);
        }
        if (name == "file_info") return text(files.info(path), false, path);
        if (name == "create_directory") return text(files.createFolder(path), false, path);
        if (name == "move_file") {
            const std::string source = string("source", arguments).value_or("");
            const std::string destination = string("destination", arguments).value_or("");
            return text(files.move(source, destination), false, source + " → " + destination);
        }
    } catch (const std::exception& e) {
        return text(e.what(), true, pathArgument.value_or(""));
    }
    return text("Unknown tool " + name + ".", true);
}
