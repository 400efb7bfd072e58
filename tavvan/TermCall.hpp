#pragma once
// One `tavvan term` request to the session host: a connection on the "term" loop, the
// host's answers handed to the command there, and the exit status the first answer,
// timer or hang-up settles. Whatever ends the command prints first and then settles; once
// settled, nothing more is handled and the main thread returns the status.
//
// A call that cannot reach the host, or that the host leaves without its answer, says on
// standard error what happened: no host, a refused connection, a close without an answer,
// or no answer in time.

#include "TermCore/Host/EventLoop.hpp"
#include "TermCore/Host/TermConnection.hpp"

#include <atomic>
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
    // How long a call waits for the host's answer when its command sets no time of its own.
    static constexpr std::chrono::seconds answerLimit{10};

    // Connects to the host's socket; connected() tells whether a host answered.
    explicit TermCall(const std::string& socket);
    // Closes the connection and ends the loop.
    ~TermCall();
    TermCall(const TermCall&) = delete;
    TermCall& operator=(const TermCall&) = delete;

    bool connected() const { return connection_ != nullptr; }
    // Without a connection: whether no host runs there (no socket, or nothing listens on it),
    // and the line for standard error that says why the connection failed.
    bool noHost() const;
    std::string connectFailure() const;

    // Starts reading: `onMessage` runs on the loop for every control message until the
    // call is settled. A hang-up of the host settles the call with status 1, and so does a
    // call its command has not settled within `answerLimit`.
    void start(std::function<void(const Term::TermMessage&)> onMessage);
    void send(const Term::TermMessage& message);
    void sendInput(const std::string& session, const std::string& bytes);

    // Runs `work` on the loop after `delay`, unless the call is settled by then; when the
    // host has not said a word by then, standard error says so first.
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
    // Loop thread: the connection ended before the call was settled.
    void hungUp();

    Term::EventLoop loop_{"term"};
    std::string socket_;
    int connectError_ = 0;
    std::shared_ptr<Term::TermConnection> connection_;
    std::atomic<bool> heard_ = false;  // a frame came from the host
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<int> status_;
    bool finishing_ = false;  // a delayed settle is on its way
};

}  // namespace tavvan
