#pragma once
// What the tool server tells an agent at the handshake: the house rules for pacing work
// on this machine.

#include <string_view>

namespace MCPInstructions {

// Eleven lines joined by line feeds, none after the last.
std::string_view text();

}  // namespace MCPInstructions
