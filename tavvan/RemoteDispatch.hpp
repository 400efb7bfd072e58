#pragma once
// The session host's answer to paired devices' "vantor." requests, handed to the remote
// gateway at start: one reply per request, or nothing for an op it does not answer (the
// device then hears "unknown op …"). Every paired device may act; each acting request is
// recorded with the device that asked before it acts.

#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteAI.hpp"
#include "RemoteCore/Wire/RemoteCleanup.hpp"
#include "RemoteCore/Wire/RemoteNetGuard.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "tavvan/RemoteHostParts.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace RemoteServices {

// What the acting requests do once read and recorded; the defaults act on this machine.
struct Effects {
    std::function<RemoteResult(const RemoteQuit&)> quit;
    std::function<RemoteResult(const RemoteStop&)> stop;
    std::function<RemoteCleanResult(const std::vector<std::string>& ids)> clean;
    std::function<RemoteResult(const std::string& path, bool quitFirst)> uninstall;
    std::function<RemoteResult()> updateInstall;
    std::function<RemoteResult(const std::string& path)> updateTestFlight;
    std::function<RemoteResult(const RemoteProposalAnswer&)> proposalAnswer;
    std::function<RemoteResult(const RemoteNetGuardAction&)> netGuard;
    std::function<RemoteResult(const RemoteQueueAction&)> queueAction;
    std::function<RemoteResult(const std::string& id, JobQueue::Move)> queueMove;
    std::function<RemoteResult(const std::optional<RemoteSimulatorShutdown>&)> simShutdown;
    std::function<RemoteResult(const std::string& session, const std::string& text)> externalSend;
    std::function<std::variant<std::vector<QuilloTerminal>, std::string>(const std::string& address, const HostParts&)>
        quilloKill;

    static Effects live();
};

// The reply to `request` from `asker`; blocks for as long as the handler takes. `host`
// holds what only the session host follows.
std::optional<Term::TermMessage> answer(const Term::TermMessage& request, const Term::RemoteGateway::Asker& asker,
                                        const HostParts& host = {}, const Effects& effects = Effects::live());

// Whether `op` changes something on this machine (quit, stop, clean, uninstall, updates,
// queue changes, typing into a terminal, ...): such a request leaves its device's line.
bool isActing(std::string_view op);

}  // namespace RemoteServices
