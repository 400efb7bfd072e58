// The tool dispatcher: the tool a name stands for, or the answer for a name no tool bears.

#include "tavvan/MCPServer.hpp"
#include "tavvan/MCPTools.hpp"

#include <functional>
#include <map>

// Looks the name up in a table built on the first call, then runs the entry with this server and
// an arguments object. Tools that keep something between calls get it from the server:
// system_status its status answers, wait_for_capacity its queue keeper. An unknown name comes back
// as an error text, while an exception from a tool passes through to respond, which turns it into
// an error result.
MCPServer::ToolResult MCPServer::callTool(const std::string& name, const nlohmann::json& arguments) {
    using Tool = std::function<ToolResult(MCPServer&, const nlohmann::json&)>;
    // Adapts a tool that needs no server state to the common signature. The parameter type also
    // picks the one-argument form of the overloaded suggestQuitApps.
    auto plain = [](ToolResult (*tool)(const nlohmann::json&)) {
        return Tool([tool](MCPServer&, const nlohmann::json& arguments) { return tool(arguments); });
    };
    // Shared by every MCPServer in the process, so entries take the server as a parameter and must
    // not capture this.
    static const std::map<std::string, Tool, std::less<>> tools{
        {"system_status",
         [](MCPServer& server, const nlohmann::json& arguments) {
             return MCPTools::systemStatus(server.statusAnswers(), arguments);
         }},
        {"list_processes", plain(MCPTools::listProcesses)},
        {"wait_for_capacity",
         [](MCPServer& server, const nlohmann::json& arguments) {
             return MCPTools::waitForCapacity(server.keeper(), arguments);
         }},
        {"queue_status", plain(MCPTools::queueStatus)},
        {"kill_ai_process", plain(MCPTools::killAIProcess)},
        {"suggest_quit_apps", plain(MCPTools::suggestQuitApps)},
        {"suggestion_result", plain(MCPTools::suggestionResult)},
        {"disk_report", plain(MCPTools::diskReport)},
        {"cleanup_preview", plain(MCPTools::cleanupPreview)},
        {"suggest_cleanup", plain(MCPTools::suggestCleanup)},
        {"cleanup_result", plain(MCPTools::cleanupResult)},
        {"move_preview", plain(MCPTools::movePreview)},
        {"suggest_move", plain(MCPTools::suggestMove)},
        {"move_result", plain(MCPTools::moveResult)},
        {"disk_volumes", plain(MCPTools::diskVolumes)},
        {"disk_usage", plain(MCPTools::diskUsage)},
        {"action_history", plain(MCPTools::actionHistory)},
        {"uninstall_preview", plain(MCPTools::uninstallPreview)},
        {"suggest_uninstall", plain(MCPTools::suggestUninstall)},
        {"uninstall_result", plain(MCPTools::uninstallResult)},
        {"network_trail", plain(MCPTools::networkTrail)},
    };
    // Anything but an object, null included, becomes an empty object, so tools can look members up
    // directly.
    const nlohmann::json object = arguments.is_object() ? arguments : nlohmann::json::object();
    auto tool = tools.find(name);
    if (tool == tools.end()) return {"Unknown tool " + name, true};
    return tool->second(*this, object);
}
