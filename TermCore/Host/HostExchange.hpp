#pragma once
// One short conversation with a running session host, for the callers that ask it
// something from outside: a connection on a loop of its own, a "hello" under the caller's
// name, the host's frames handed to the caller, and a wait for the caller's "done" (or the
// host's hang-up) of at most a set time.

#include "TermCore/Host/TermConnection.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Term {

struct HostExchange {
    // The loop's thread name (at most 15 bytes) and the name the host is told.
    std::string loopName;
    std::string client;
    double timeout = 0;
    // Waited after the answer or the time limit, before the connection is closed.
    double linger = 0;
    // Sent after the "hello", in this order.
    std::vector<TermFrame> requests;

    // Runs on the loop for every frame; `done` ends the wait.
    using OnFrame = std::function<void(TermConnection& connection, const TermFrame& frame, const std::function<void()>& done)>;

    // False when no host answered on `socket`; true once the conversation is over (ended
    // by `done`, by the host or by the time limit), with the connection closed.
    bool run(const std::string& socket, const OnFrame& onFrame) const;

    enum class Outcome { noHost, settled, timedOut };
    // As run(): settled when `done` ran or the host hung up, timedOut when neither came
    // within the time limit.
    Outcome exchange(const std::string& socket, const OnFrame& onFrame) const;
};

}  // namespace Term
