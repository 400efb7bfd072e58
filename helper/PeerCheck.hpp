#pragma once
// Who may talk to the helper: root or the installing user, running the installed
// application, not traced by another process.

#include "helper/HelperOptions.hpp"

#include "Platform/UnixSocket.hpp"

#include <string>

// Why the peer is refused; "" when it may talk to the helper. Looks at the real /proc.
std::string peerRefusal(const UnixSocket::Peer& peer, const HelperOptions& options);
