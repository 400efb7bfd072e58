#pragma once
// The tool server's framing on its output: one compact JSON message per line.

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace MCPWire {

// `message` as compact JSON with "/" left as it is, followed by one line feed. Bytes of a
// text that are not UTF-8 (process names and paths on Linux are plain bytes) are written
// as U+FFFD, so the reply still reaches the client.
std::string line(const nlohmann::json& message);

}  // namespace MCPWire
