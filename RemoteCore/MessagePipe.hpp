#pragma once
// A pipe carries whole messages (byte strings) in order between this process and one peer
// and tells its user when it is ready and when it has closed. It neither encrypts nor
// retries: once it has reported closing, its user drops it and makes a new one.
// Dropping a pipe, from any thread, silences it: it waits for a callback in progress to
// return, so it must not be dropped while holding what its callbacks take.

#include "RemoteCore/LinkQueue.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Remote {

class MessagePipe {
public:
    using Ready = std::function<void()>;
    using Message = std::function<void(std::string)>;
    // The reason, absent for a normal end.
    using Closed = std::function<void(std::optional<std::string>)>;

    // The largest message a pipe takes from its peer.
    static constexpr std::size_t largestMessage = 1'048'576;
    // The largest message a pipe takes while its user has not authenticated the peer.
    static constexpr std::size_t largestUnauthenticated = 64 * 1024;
    // More than this waiting to be sent closes the pipe with "send: queue full".
    static constexpr std::size_t largestQueued = 32ull << 20;

    virtual ~MessagePipe() = default;

    // Once per pipe. Every callback runs on `queue`, which also carries the pipe's work.
    virtual void start(std::shared_ptr<LinkQueue> queue, Ready onReady, Message onMessage, Closed onClose) = 0;
    // One message; `completion` runs once the transport is done with it, sent or not.
    virtual void send(std::string message, std::function<void()> completion) = 0;
    void send(std::string message) { send(std::move(message), {}); }
    virtual void close() = 0;
    // The largest message accepted from now on (at most largestMessage).
    virtual void limitMessages(std::size_t largest) = 0;
};

}  // namespace Remote
