#include "tavvan/MCPServer.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/BoundedParse.hpp"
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

// The answer to a request the server will not read, with its id when one stands at the
// top of the line as a plain value.
json invalidRequest(json id, const std::string& why) {
    return {{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"error", {{"code", -32600}, {"message", "Invalid Request: " + why}}}};
}

// The id member of a request line that was not read, as far as it can be told.
json idOf(const std::string& line) {
    const std::optional<std::string_view> raw = MCPWire::rawMember(line, "id");
    if (!raw) return nullptr;
    json id = Json::parsedOrDiscarded(*raw);
    return id.is_discarded() ? json(nullptr) : id;
}

json toolResult(const MCPServer::ToolResult& result) {
    return {{"content", json::array({{{"type", "text"}, {"text", result.text}}})}, {"isError", result.isError}};
}

}  // namespace

MCPServer::MCPServer() = default;

MCPServer::MCPServer(QueueKeeper::Seams keeperSeams) : keeper_(std::move(keeperSeams)) {}

void MCPServer::run(std::istream& in, int outFd) {
    std::string line;
    for (MCPWire::LineRead read; (read = MCPWire::nextLine(*in.rdbuf(), line)) != MCPWire::LineRead::end;) {
        // Each reply goes out in one write. A client that closed its end hears nothing
        // more, so nothing more is done for it.
        if (read == MCPWire::LineRead::tooLong) {
            const json reply = invalidRequest(nullptr, "line longer than " + std::to_string(MCPWire::maxLineBytes) + " bytes");
            if (!Files::writeAll(outFd, MCPWire::line(reply))) return;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::optional<json> reply = respond(line);
        if (!reply) continue;
        if (!Files::writeAll(outFd, MCPWire::line(*reply, MCPWire::rawMember(line, "id")))) return;
    }
}

std::optional<json> MCPServer::respond(const std::string& line) {
    if (line.empty()) return std::nullopt;
    Json::Parsed parsed = Json::parseBounded(line);
    if (parsed.outcome == Json::Parsed::Outcome::beyondBounds) return invalidRequest(idOf(line), parsed.reason);
    const json message = std::move(parsed.document);
    if (!message.is_object()) return std::nullopt;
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
