#include "tavvan/ClaudeRemoteServer.hpp"

#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Connector/ConnectorName.hpp"

#include <array>

#ifndef TAVVAN_VERSION
#define TAVVAN_VERSION "dev"
#endif

using nlohmann::json;

namespace ClaudeRemoteServerSpine {
namespace {

constexpr std::array<const char*, 3> protocolVersions = {"2025-11-25", "2025-06-18", "2025-03-26"};

json errorAnswer(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json resultAnswer(const json& id, json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }

bool isActing(const std::string& name) {
    return ClaudeRemote::changesSomething(name);
}

}  // namespace
}  // namespace ClaudeRemoteServerSpine

using namespace ClaudeRemoteServerSpine;

ClaudeRemoteServer::ClaudeRemoteServer(Seams seams) : seams_(std::move(seams)), jobs_(seams_.toolPath) {}

std::optional<json> ClaudeRemoteServer::handle(const json& request, const std::string& grant) {
    if (!request.is_object() || request.empty() || !request.contains("id")) return std::nullopt;
    const json& id = request["id"];
    const std::string method = request.contains("method") && request["method"].is_string() ? request["method"].get<std::string>() : "";
    const json params = request.contains("params") && request["params"].is_object() ? request["params"] : json::object();

    if (!ClaudeRemote::loadSettings().enabled) return errorAnswer(id, -32002, "Remote access for Claude is off on this Mac.");
    try {
        if (!ClaudeRemote::grant(grant)) return errorAnswer(id, -32001, "This connection was revoked on the Mac.");
    } catch (const ClaudeRemote::ConnectorError&) {
        // A damaged grants file (set aside by now) is the Mac's trouble, not a revocation:
        // the relay keeps the grant.
        return errorAnswer(id, -32603, "The Mac cannot read its connections: try again.");
    }

    if (method == "initialize") {
        std::string version = protocolVersions.front();
        if (params.contains("protocolVersion") && params["protocolVersion"].is_string())
            for (const char* known : protocolVersions)
                if (params["protocolVersion"] == known) version = known;
        return resultAnswer(id, {{"protocolVersion", version},
                                 {"capabilities", {{"tools", {{"listChanged", false}}}}},
                                 {"serverInfo", {{"name", "tavrin-vantor"},
                                                 {"title", "Tavrin Kelvane — " + ClaudeRemote::connectorName()},
                                                 {"version", TAVVAN_VERSION}}},
                                 {"instructions", instructions()}});
    }
    if (method == "ping") return resultAnswer(id, json::object());
    if (method == "tools/list") return resultAnswer(id, {{"tools", tools()}});
    if (method != "tools/call") return errorAnswer(id, -32601, "Method not found: " + method);

    const std::string name = params.contains("name") && params["name"].is_string() ? params["name"].get<std::string>() : "";
    const json arguments = params.contains("arguments") && params["arguments"].is_object() ? params["arguments"] : json::object();
    // Commands that wait for their output take no slot; every other call holds one to its end.
    struct Slot {
        ClaudeRemoteServer* server;
        ~Slot() {
            if (server) server->giveSlot();
        }
    } slot{name != "run_command" && name != "command_output" ? this : nullptr};
    if (slot.server) takeSlot();
    Outcome outcome;
    try {
        outcome = callTool(name, arguments, grant);
    } catch (const std::exception& e) {
        outcome = text(e.what(), true);
    }
    ClaudeRemote::logCall(grant, name, (outcome.isError ? "✗ " : "") + outcome.summary, isActing(name));
    return resultAnswer(id, {{"content", outcome.content}, {"isError", outcome.isError}});
}

json ClaudeRemoteServer::tools() const {
    const ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
    const std::string prefix = "[" + ClaudeRemote::connectorName() + "] ";
    json kept = json::array();
    for (json tool : catalogue()) {
        const std::string name = tool.value("name", "");
        if ((isWriteTool(name) && !settings.writeFiles) || (isCommandTool(name) && !settings.commands)) continue;
        tool["description"] = prefix + tool.value("description", "");
        kept.push_back(std::move(tool));
    }
    return kept;
}

std::string ClaudeRemoteServer::instructions() const {
    const ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
    const std::string name = ClaudeRemote::connectorName();
    std::string out = "Tavrin Kelvane on the Mac “" + name +
                      "”: its files, commands and terminal sessions, reached through the owner's own relay. Each tool of this Mac starts with [" +
                      name + "]; the owner may have other Macs connected, so check you are calling the one that is meant. Every call is logged on the Mac and the owner can revoke this connection there.";
    out += "\n- Files: only inside the allowed folders (mac_info lists them); secrets (keys, .env, tokens) are never read. Read with offset/limit (negative offset = from the end); edit with exact old_text/new_text (a miss changes nothing and shows the closest lines; dry_run shows the change first).";
    if (!settings.writeFiles) out += " Writing is off on this Mac.";
    out += "\n";
    if (settings.commands) {
        out += "- Commands: run_command runs a zsh login shell in the owner's graphical session (so agent-desktop, screencapture, simulators and xcodebuild work); it waits up to `wait` seconds (20 by default, 60 at most), then gives a job id: read on with command_output, stop with command_stop. Heavy work (builds, tests, simulators, downloads) gets heavy: true, which waits for its turn in the Mac's one queue of AI work. Commands run as the owner: the folder list does not bind them, so be as careful as at the owner's own keyboard; never delete the owner's files.";
        out += "\n- Interactive programs: term_new opens a Kelvane terminal session; term_read / term_send work in it (and in the owner's sessions only if the owner allowed that). screenshot shows the Mac's screen.";
    } else {
        out += "- Commands and terminal sessions are off on this Mac.";
    }
    out += "\n- Load: system_status before heavy work; queue_status shows the queue.";
    return out;
}

ClaudeRemoteServer::Outcome ClaudeRemoteServer::callTool(const std::string& name, const json& arguments,
                                                         const std::string& grant) {
    bool listed = false;
    for (const json& tool : tools()) listed |= tool.value("name", "") == name;
    if (!listed) {
        if (isWriteTool(name)) return text("Writing files is off on this Mac.", true);
        if (isCommandTool(name)) return text("Commands and terminal sessions are off on this Mac.", true);
        return text("Unknown tool " + name + ".", true);
    }
    const auto& locals = localTools();
    if (std::find(locals.begin(), locals.end(), name) != locals.end()) return localTool(name, arguments);
    if (name.rfind("term_", 0) == 0 || name == "screenshot") return terminalTool(name, arguments, grant);
    if (isCommandTool(name)) return commandTool(name, arguments, grant);
    return fileTool(name, arguments);
}

void ClaudeRemoteServer::takeSlot() {
    std::unique_lock<std::mutex> lock(slotMutex_);
    slotFreed_.wait(lock, [this] { return freeSlots_ > 0; });
    --freeSlots_;
}

void ClaudeRemoteServer::giveSlot() {
    {
        std::lock_guard<std::mutex> lock(slotMutex_);
        ++freeSlots_;
    }
    slotFreed_.notify_one();
}

ClaudeRemoteServer::Outcome ClaudeRemoteServer::text(const std::string& text, bool isError, std::string summary) {
    return Outcome{json::array({{{"type", "text"}, {"text", text}}}), isError, std::move(summary)};
}

std::optional<std::string> ClaudeRemoteServer::string(const std::string& key, const json& arguments) {
    auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> ClaudeRemoteServer::integer(const std::string& key, const json& arguments) {
    auto it = arguments.find(key);
    if (it == arguments.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT64_MAX) ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(u));
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!(d > -9.2e18 && d < 9.2e18)) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (it->is_string()) {
        const std::string text = it->get<std::string>();
        size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
        if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return std::nullopt;
        try {
            size_t used = 0;
            const long long value = std::stoll(text, &used);
            return value;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<bool> ClaudeRemoteServer::flag(const std::string& key, const json& arguments) {
    auto it = arguments.find(key);
    if (it == arguments.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return std::nullopt;
}

std::string ClaudeRemoteServer::quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Term::RemoteGateway::Connector connectorHooks(const std::shared_ptr<ClaudeRemoteServer>& server) {
    Term::RemoteGateway::Connector hooks;
    hooks.handle = [server](const std::string& body, const std::string& grant) -> std::optional<std::string> {
        const json request = json::parse(body, nullptr, false);
        if (request.is_discarded()) return std::nullopt;
        std::optional<json> answer = server->handle(request, grant);
        if (!answer) return std::nullopt;
        return answer->dump(-1, ' ', false, json::error_handler_t::replace);
    };
    hooks.tools = [server] { return server->tools().dump(-1, ' ', false, json::error_handler_t::replace); };
    hooks.instructions = [server] { return server->instructions(); };
    hooks.sweep = [server](bool enabled, const std::vector<std::string>& grants) { server->sweep(enabled, grants); };
    hooks.version = TAVVAN_VERSION;
    return hooks;
}
