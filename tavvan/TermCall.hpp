#pragma once
// One `tavvan term` request to the session host: a connection on the "term" loop, the
// host's answers handed to the command there, and the exit status the first answer,
// timer or hang-up settles. Whatever ends the command prints first and then settles; once
// settled, nothing more is handled and the main thread returns the status.

#include "TermCore/Host/EventLoop.hpp"
#include "TermCore/Host/TermConnection.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavvan {

class TermCall {
public:
    // Connects to the host's socket; connected() tells whether a host answered.
    explicit TermCall(const std::string& socket);
    // Closes the connection and ends the loop.
    ~TermCall();
    TermCall(const TermCall&) = delete;
    TermCall& operator=(const TermCall&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // Starts reading: `onMessage` runs on the loop for every control message until the
    // call is settled. A hang-up of the host settles the call with status 1.
    void start(std::function<void(const Term::TermMessage&)> onMessage);
    void send(const Term::TermMessage& message);
    void sendInput(const std::string& session, const std::string& bytes);

    // Runs `work` on the loop after `delay`, unless the call is settled by then.
    void after(std::chrono::milliseconds delay, std::function<void()> work);
    // The first settle wins; later ones do nothing.
    void settle(int status);
    // Settles with `status` after `delay`, giving queued frames time to be written; no
    // answer or timer is handled meanwhile.
    void settleAfter(std::chrono::milliseconds delay, int status);
    // Whether the call is settled or about to be.
    bool settled() const;

    // Waits for the status.
    int wait();

private:
    Term::EventLoop loop_{"term"};
    std::shared_ptr<Term::TermConnection> connection_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<int> status_;
    bool finishing_ = false;  // a delayed settle is on its way
};

}  // namespace tavvan
