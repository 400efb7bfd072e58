#pragma once
// The assistant connector's MCP server: what a remote assistant that the owner let in reaches
// through the relay. Each request is checked afresh against the connector's settings and
// grants (switched off: -32002; revoked: -32001); tools the owner's switches hide are neither
// listed nor callable; every tool call is recorded against its grant and in the action log.
// The tools forward six of the local tool server's, and read and change files inside the
// allowed folders, run commands and use terminal sessions as the owner.

#include "TermCore/Gateway/RemoteGateway.hpp"
#include "TermCore/Gateway/RemoteJobs.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ClaudeRemoteServer {
public:
    // What a tool body gives: the content blocks, whether it failed, and the short
    // description of the call that goes into the call record.
    struct Outcome {
        nlohmann::json content = nlohmann::json::array();
        bool isError = false;
        std::string summary;
    };

    struct Seams {
        // The session host's socket the terminal tools talk to.
        std::string terminalSocket;
        // The tool's path: every command runs under its `keep`, and heavy commands run
        // "TOOL run …" through it.
        std::string toolPath = "tavvan";
    };

    explicit ClaudeRemoteServer(Seams seams);

    // The answer to one JSON-RPC request of the connection holding `grant`; nothing for a
    // notification.
    std::optional<nlohmann::json> handle(const nlohmann::json& request, const std::string& grant);
    // The tools the owner's switches leave, each description after "[NAME] ".
    nlohmann::json tools() const;
    std::string instructions() const;
    Outcome callTool(const std::string& name, const nlohmann::json& arguments, const std::string& grant);

    // Ends what a grant that is gone (every grant, with the connector off) left running: its
    // commands get SIGTERM at once and SIGKILL at the first sweep 5 s later, the terminal
    // sessions it opened close. Run at every step of the gateway, off its queue.
    void sweep(bool enabled, const std::vector<std::string>& grants);

    // Every tool of the connector in order: six forwarded local tools, then its own twenty.
    static nlohmann::json catalogue();
    static const std::vector<std::string>& localTools();
    static bool isWriteTool(const std::string& name);
    static bool isCommandTool(const std::string& name);

    // The argument readers every tool reads by.
    static std::optional<std::string> string(const std::string& key, const nlohmann::json& arguments);
    static std::optional<std::int64_t> integer(const std::string& key, const nlohmann::json& arguments);
    static std::optional<bool> flag(const std::string& key, const nlohmann::json& arguments);

    static Outcome text(const std::string& text, bool isError = false, std::string summary = {});
    // A command's state as the assistant reads it.
    static std::string jobText(const Term::RemoteJobs::Snapshot& snapshot);
    // `text` between single quotes for a shell.
    static std::string quoted(const std::string& text);

private:
    Outcome fileTool(const std::string& name, const nlohmann::json& arguments);
    Outcome commandTool(const std::string& name, const nlohmann::json& arguments, const std::string& grant);
    Outcome terminalTool(const std::string& name, const nlohmann::json& arguments, const std::string& grant);
    Outcome localTool(const std::string& name, const nlohmann::json& arguments);
    Outcome screenshot(std::int64_t display);

    // Four calls at a time, commands that wait for their output aside.
    void takeSlot();
    void giveSlot();

    Seams seams_;
    Term::RemoteJobs jobs_;
    std::mutex slotMutex_;
    std::condition_variable slotFreed_;
    int freeSlots_ = 4;
    std::mutex localLock_;

    // What each grant started here, until a sweep has ended it.
    struct Started {
        std::vector<std::string> jobs;
        std::vector<std::string> sessions;
        std::optional<std::chrono::steady_clock::time_point> terminated;
    };
    void remember(const std::string& grant, const std::optional<std::string>& job, const std::optional<std::string>& session);
    std::mutex startedMutex_;
    std::map<std::string, Started> started_;
    std::mutex sweepMutex_;
};

// The gateway's hooks onto `server`: its answers, tool list, instructions and sweep.
Term::RemoteGateway::Connector connectorHooks(const std::shared_ptr<ClaudeRemoteServer>& server);
