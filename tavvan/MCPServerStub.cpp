// Stand-in for the server's protocol loop while the tools are built on their own.

#include "tavvan/MCPServer.hpp"

MCPServer::MCPServer() = default;
MCPServer::MCPServer(QueueKeeper::Seams keeperSeams) : keeper_(std::move(keeperSeams)) {}

void MCPServer::run(std::istream&, int) {}

std::optional<nlohmann::json> MCPServer::respond(const std::string&) { return std::nullopt; }
