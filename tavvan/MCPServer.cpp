#include "tavvan/MCPServer.hpp"

#include "Platform/Files.hpp"
#include "tavvan/MCPCatalogue.hpp"
#include "tavvan/MCPInstructions.hpp"
#include "tavvan/MCPWire.hpp"

#include <array>
#include <exception>
#include <utility>

#ifndef TAVVAN_VERSION
#define TAVVAN_VERSION "dev"
#endif

namespace {

using nlohmann::json;

// The protocol versions the server speaks, newest first; the first is the answer to any
// other request.
constexpr std::array<const char*, 4> protocolVersions = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

std::string textMember(const json& object, const char* key) {
    auto member = object.find(key);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

json objectMember(const json& object, const char* key) {
    auto member = object.find(key);
    return member != object.end() && member->is_object() ? *member : json::object();
}

std::string chosenVersion(const json& params) {
    const std::string asked = textMember(params, "protocolVersion");
    for (const char* version : protocolVersions)
        if (asked == version) return asked;
    return protocolVersions.front();
}

json handshake(const json& params) {
    return {
        {"protocolVersion", chosenVersion(params)},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "tavrin-vantor"}, {"title", "Tavrin Kelvane"}, {"version", TAVVAN_VERSION}}},
        {"instructions", std::string(MCPInstructions::text())},
    };
}

json toolResult(const MCPServer::ToolResult& result) {
    return {{"content", json::array({{{"type", "text"}, {"text", result.text}}})}, {"isError", result.isError}};
}

}  // namespace

MCPServer::MCPServer() = default;

MCPServer::MCPServer(QueueKeeper::Seams keeperSeams) : keeper_(std::move(keeperSeams)) {}

void MCPServer::run(std::istream& in, int outFd) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::optional<json> reply = respond(line);
        if (!reply) continue;
        // Each reply goes out in one write. A client that closed its end hears nothing
        // more, so nothing more is done for it.
        if (!Files::writeAll(outFd, MCPWire::line(*reply, MCPWire::rawMember(line, "id")))) return;
    }
}

std::optional<json> MCPServer::respond(const std::string& line) {
    if (line.empty()) return std::nullopt;
    json message = json::parse(line, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return std::nullopt;
    auto id = message.find("id");
    if (id == message.end()) return std::nullopt;

    const std::string method = textMember(message, "method");
    const json params = objectMember(message, "params");
    json result;
    if (method == "initialize") {
        result = handshake(params);
    } else if (method == "ping") {
        result = json::object();
    } else if (method == "tools/list") {
        result = {{"tools", MCPCatalogue::listedTools()}};
    } else if (method == "tools/call") {
        ToolResult outcome;
        try {
            outcome = callTool(textMember(params, "name"), objectMember(params, "arguments"));
        } catch (const std::exception& failure) {
            // A tool's failure is the agent's to read, like any other tool error.
            outcome = {failure.what(), true};
        }
        result = toolResult(outcome);
    } else {
        return json{{"jsonrpc", "2.0"},
                    {"id", *id},
                    {"error", {{"code", -32601}, {"message", "Method not found: " + method}}}};
    }
    return json{{"jsonrpc", "2.0"}, {"id", *id}, {"result", std::move(result)}};
}
