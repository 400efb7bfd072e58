#pragma once
// A message pipe over one TCP connection: every message behind a 4-byte big-endian length.
// Connections have TCP_NODELAY and keepalive (30 s idle, 10 s apart, 3 probes).

#include "RemoteCore/MessagePipe.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace Remote {

// A TCP connection not yet started: one to make to a host and port, or one already
// accepted (its descriptor, which the pipe then owns).
struct TcpConnection {
    std::string host;
    std::uint16_t port = 0;
    int fd = -1;

    static TcpConnection to(std::string host, std::uint16_t port) { return {std::move(host), port, -1}; }
    static TcpConnection accepted(int fd) { return {{}, 0, fd}; }
};

class TCPPipe : public MessagePipe {
public:
    explicit TCPPipe(TcpConnection connection);
    ~TCPPipe() override;

    void start(std::shared_ptr<LinkQueue> queue, Ready onReady, Message onMessage, Closed onClose) override;
    void send(std::string message, std::function<void()> completion) override;
    using MessagePipe::send;
    void close() override;
    void limitMessages(std::size_t largest) override;

    struct State;

private:
    TcpConnection connection_;
    std::size_t largest_ = MessagePipe::largestMessage;
    std::shared_ptr<State> state_;
};

}  // namespace Remote
