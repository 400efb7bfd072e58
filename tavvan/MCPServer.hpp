#pragma once
// `tavvan mcp`: a local MCP server over standard input and output. One server lives for
// the whole process; its queue keeper carries the session's queue place from one
// wait_for_capacity call to the next, its status answers system_status's last text.

#include "tavvan/QueueKeeper.hpp"
#include "tavvan/StatusAnswers.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>

class MCPServer {
public:
    // What a tool call answers: one text, and whether it is an error.
    struct ToolResult {
        std::string text;
        bool isError = false;
    };

    MCPServer();
    explicit MCPServer(QueueKeeper::Seams keeperSeams);

    // Reads one JSON-RPC message per line from `in` until its end and writes each
    // response as one compact line to `out`, with the request's id as it was written. A
    // line over MCPWire::maxLineBytes is answered as an invalid request (-32600, id null)
    // and skipped without being kept.
    void run(std::istream& in, int outFd);

    // The response to one message, or none for what gets no answer (notifications,
    // lines that are not JSON objects). A message nested deeper than 64 levels is not
    // read: it is answered as an invalid request, with its id when that is a plain value.
    std::optional<nlohmann::json> respond(const std::string& line);

    // Runs tool `name` with `arguments` (an object).
    ToolResult callTool(const std::string& name, const nlohmann::json& arguments);

    // The argument rules every tool reads by: absent, or of another type, is none.
    static std::optional<std::int64_t> intArgument(const std::string& key, const nlohmann::json& arguments);
    static std::optional<bool> boolArgument(const std::string& key, const nlohmann::json& arguments);
    static std::optional<std::string> textArgument(const std::string& key, const nlohmann::json& arguments);
    static std::optional<std::vector<std::string>> listArgument(const std::string& key,
                                                                const nlohmann::json& arguments);

    QueueKeeper& keeper() { return keeper_; }
    tavvan::StatusAnswers& statusAnswers() { return statusAnswers_; }

private:
    QueueKeeper keeper_;
    tavvan::StatusAnswers statusAnswers_;
};
