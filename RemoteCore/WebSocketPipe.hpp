#pragma once
// A message pipe over one WebSocket connection (ws, or wss over TLS): one binary WebSocket
// message per pipe message; text messages from the peer arrive as their UTF-8 bytes. Over
// TLS the peer's certificate and its host name are always verified, against `caFile` when
// given, else the system's trust anchors; the host name goes out for SNI. OpenSSL's TLS is
// loaded by the first such pipe: where it cannot be, the pipe closes with "libssl.so.3 could
// not be loaded: REASON". A refused upgrade closes with "Mac offline" (HTTP 503) or
// "HTTP <status>". Beyond the pipe's messages it sends text messages, pings with a deadline
// for their pong, and closes with a code.

#include "RemoteCore/MessagePipe.hpp"

#include <chrono>
#include <cstdint>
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
    // Closes with code 1000 (a normal end).
    void close() override;
    void limitMessages(std::size_t largest) override;

    // One text message (its bytes as they are); like send otherwise.
    void sendText(std::string text, std::function<void()> completion = {});
    // Sends a ping now; `pong` runs on the queue once, with true when a pong came back
    // within `deadline` and false when none did (a failed pong; the pipe stays open). A
    // pipe that closes first calls nothing. Before start nothing is sent or called.
    void ping(std::function<void(bool)> pong, std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Closes with `code` (1000 a normal end, 1001 going away); the close report follows
    // as for close().
    void close(std::uint16_t code);

    static constexpr std::uint16_t closeNormal = 1000;
    static constexpr std::uint16_t closeGoingAway = 1001;

    struct State;

private:
    std::string url_;
    std::string caFile_;
    std::size_t largest_ = MessagePipe::largestMessage;
    std::shared_ptr<State> state_;
};

}  // namespace Remote
