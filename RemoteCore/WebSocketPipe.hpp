#pragma once
// A message pipe over one WebSocket connection (ws, or wss over TLS): one binary WebSocket
// message per pipe message; text messages from the peer arrive as their UTF-8 bytes. Over
// TLS the peer's certificate and its host name are always verified, against `caFile` when
// given, else the system's trust anchors; the host name goes out for SNI. A refused upgrade
// closes with "Mac offline" (HTTP 503) or "HTTP <status>".

#include "RemoteCore/MessagePipe.hpp"

#include <memory>
#include <string>

namespace Remote {

class WebSocketPipe : public MessagePipe {
public:
    explicit WebSocketPipe(std::string url, std::string caFile = {});
    ~WebSocketPipe() override;

    void start(std::shared_ptr<LinkQueue> queue, Ready onReady, Message onMessage, Closed onClose) override;
    // Before start: the completion runs at once and nothing is sent.
    void send(std::string message, std::function<void()> completion) override;
    using MessagePipe::send;
    void close() override;
    void limitMessages(std::size_t largest) override;

    struct State;

private:
    std::string url_;
    std::string caFile_;
    std::size_t largest_ = MessagePipe::largestMessage;
    std::shared_ptr<State> state_;
};

}  // namespace Remote
