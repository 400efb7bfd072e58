#pragma once
// The outside terminal multiplexer's control socket and one-shot reads of its terminals.
//
// Only the answer for a multiplexer that is not running is built so far: speaking its
// protocol is not part of this build, so every read gives an empty list.

#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <filesystem>
#include <vector>

namespace QuilloSource {

// The control socket in the home folder: ~/.local/state/quillo-core/default/default.sock.
std::filesystem::path defaultSocketPath();
std::filesystem::path defaultSocketPath(const std::filesystem::path& home);

// The multiplexer's terminals as its first list within `timeout` seconds. An empty list
// at once when the socket is missing; empty as well while the protocol is not built.
std::vector<QuilloTerminal> readOnce(const std::filesystem::path& socketPath, double timeout);

}  // namespace QuilloSource
