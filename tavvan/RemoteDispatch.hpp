#pragma once
// The session host's answer to paired devices' "vantor." requests, handed to the remote
// gateway at start: one reply per request, or nothing for an op it does not answer (the
// device then hears "unknown op …"). Every paired device may act; each acting request is
// recorded with the device that asked before it acts.

#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"
#include "tavvan/RemoteHostParts.hpp"

#include <optional>
#include <string_view>

namespace RemoteServices {

// The reply to `request` from `asker`; blocks for as long as the handler takes. `host`
// holds what only the session host follows.
std::optional<Term::TermMessage> answer(const Term::TermMessage& request, const Term::RemoteGateway::Asker& asker,
                                        const HostParts& host = {});

// Whether `op` changes something on this machine (quit, stop, clean, uninstall, updates,
// queue changes, typing into a terminal, ...).
bool isActing(std::string_view op);

}  // namespace RemoteServices
