#pragma once
// The gateway's inner records, shared by its source files only.

#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"

#include "Platform/Discovery.hpp"
#include "RemoteCore/ScreenTunnel.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/WebSocketPipe.hpp"
#include "TermCore/Host/TermConnection.hpp"

#include <deque>
#include <thread>

namespace Term {

// One terminal creation a device asked for. Without a step it is still being prepared, and
// the creations behind it wait.
struct RemoteGateway::Creation {
    struct Step {
        enum class To { host, device };
        To to = To::host;
        TermMessage message;
    };
    std::optional<Step> step;

    static Creation toHost(TermMessage message) { return {Step{Step::To::host, std::move(message)}}; }
    static Creation toDevice(TermMessage message) { return {Step{Step::To::device, std::move(message)}}; }
};

// One device's link: its channel, once admitted the device's key, and its own connection to
// the session host from the handshake's end on.
struct RemoteGateway::Link {
    std::shared_ptr<Remote::SecureChannel> channel;
    std::string key;
    bool relayed = false;
    std::string address;  // the TCP peer's numeric address; empty for the relay
    std::uint64_t arrival = 0;  // the order in which links came
    // Its first message passed the key check and was not a copy: a pending handshake, no
    // longer a silent peer.
    bool spoke = false;
    bool ready = false;   // the handshake is done
    // A transport message from the device decrypted: only now is it one of the links.
    // Until then it is a pending handshake, closed at its deadline.
    bool proven = false;
    std::uint64_t provenOrder = 0;  // the order in which links proved themselves
    bool displaced = false;  // closed to make room for another; its closed event is to come
    std::shared_ptr<TermConnection> local;
    std::size_t answering = 0;         // "vantor." answers being computed
    std::deque<TermMessage> waiting;  // and those waiting for their turn
    std::map<std::string, std::shared_ptr<Remote::ScreenTunnel>> screens;  // open streams by id
    std::deque<std::shared_ptr<Creation>> creations;  // oldest first
    std::size_t hostCreates = 0;  // creations the host has not answered yet
    bool hostWaitArmed = false;
    std::uint64_t hostWaitGeneration = 0;
};

// The listener with its announcement and the thread that takes its connections.
struct RemoteGateway::Listening {
    std::unique_ptr<Remote::TcpListener> listener;
    std::unique_ptr<Discovery::Handle> published;
    std::thread acceptor;
    ~Listening() {
        published.reset();
        if (listener) listener->close();
        if (acceptor.joinable()) acceptor.join();
    }
};

struct RemoteGateway::Relay {
    std::unique_ptr<Remote::WebSocketPipe> pipe;
};

// A sign-in the owner allowed, until the relay confirms its code.
struct RemoteGateway::AwaitingGrant {
    ClaudeRemote::Approval approval;
    std::string grant;
};

}  // namespace Term
