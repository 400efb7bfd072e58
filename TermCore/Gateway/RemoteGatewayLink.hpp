#pragma once
// The gateway's inner records, shared by its source files only.

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "Platform/Discovery.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/WebSocketPipe.hpp"
#include "TermCore/Host/TermConnection.hpp"

#include <deque>
#include <thread>

namespace Term {

// One device's link: its channel, once admitted the device's key, and its own connection to
// the session host from the handshake's end on.
struct RemoteGateway::Link {
    std::shared_ptr<Remote::SecureChannel> channel;
    std::string key;
    bool relayed = false;
    std::string address;  // the TCP peer's numeric address; empty for the relay
    bool ready = false;
    std::shared_ptr<TermConnection> local;
    std::size_t answering = 0;         // "vantor." answers being computed
    std::deque<TermMessage> waiting;  // and those waiting for their turn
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

}  // namespace Term
