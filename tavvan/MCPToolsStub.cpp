// Stand-in for the tools until they are built: every tool is unknown and every argument
// absent.
#include "tavvan/MCPServer.hpp"

MCPServer::ToolResult MCPServer::callTool(const std::string& name, const nlohmann::json&) {
    return {"Unknown tool " + name, true};
}

std::optional<std::int64_t> MCPServer::intArgument(const std::string&, const nlohmann::json&) { return std::nullopt; }

std::optional<bool> MCPServer::boolArgument(const std::string&, const nlohmann::json&) { return std::nullopt; }

std::optional<std::string> MCPServer::textArgument(const std::string&, const nlohmann::json&) { return std::nullopt; }

std::optional<std::vector<std::string>> MCPServer::listArgument(const std::string&, const nlohmann::json&) {
    return std::nullopt;
}
