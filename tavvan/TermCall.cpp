#include "tavvan/TermCall.hpp"

#include "tavvan/PrintLine.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavvan {

namespace {

std::string secondsText(std::chrono::milliseconds delay) {
    const auto seconds = (delay.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

TermCall::TermCall(const std::string& socket)
    : socket_(socket), connection_(Term::TermConnection::connect(socket, loop_, &connectError_)) {}

TermCall::~TermCall() {
    if (connection_) connection_->close();
}

bool TermCall::noHost() const {
    return connectError_ == ENOENT || connectError_ == ECONNREFUSED || connectError_ == ENOTDIR ||
           connectError_ == ENAMETOOLONG;
}

std::string TermCall::connectFailure() const {
    if (noHost())
        return "tavvan: the session host is not running: nothing answers at " + socket_ + " (" +
               std::strerror(connectError_) + ")";
    if (connectError_ == ETIMEDOUT)
        return "tavvan: the session host did not take the connection within " +
               secondsText(Term::TermConnection::connectLimit);
    return "tavvan: the session host refused the connection: " + socket_ + ": " + std::strerror(connectError_);
}

void TermCall::start(std::function<void(const Term::TermMessage&)> onMessage) {
    connection_->onFrame = [this, onMessage = std::move(onMessage)](Term::TermFrame frame) {
        heard_ = true;
        if (frame.kind != Term::TermFrame::Kind::control || settled()) return;
        onMessage(frame.message);
    };
    connection_->onClose = [this] { hungUp(); };
    connection_->start();
    after(answerLimit, [this] {
        if (heard_) printError("tavvan: the session host did not finish its answer within " + secondsText(answerLimit));
        settle(1);
    });
}

void TermCall::hungUp() {
    if (settled()) return;
    const int error = connection_->endError();
    if (heard_) printError("tavvan: the session host closed the connection before the command was done");
    else if (error == ECONNRESET || error == EPIPE)
        printError("tavvan: the session host refused the connection: it hung up without reading the request");
    else if (error != 0)
        printError(std::string("tavvan: the connection to the session host failed: ") + std::strerror(error));
    else printError("tavvan: the session host closed the connection without an answer");
    settle(1);
}

void TermCall::send(const Term::TermMessage& message) { connection_->send(Term::TermFrame::control(message)); }

void TermCall::sendInput(const std::string& session, const std::string& bytes) {
    connection_->send(Term::TermFrame::input(session, bytes));
}

void TermCall::after(std::chrono::milliseconds delay, std::function<void()> work) {
    loop_.post([this, delay, work = std::move(work)] {
        loop_.after(delay, [this, delay, work] {
            if (settled()) return;
            if (!heard_) printError("tavvan: the session host did not answer within " + secondsText(delay));
            work();
        });
    });
}

void TermCall::settle(int status) {
    std::lock_guard hold(mutex_);
    if (status_) return;
    // What the command printed goes out before the main thread can return.
    std::fflush(stdout);
    status_ = status;
    changed_.notify_all();
}

void TermCall::settleAfter(std::chrono::milliseconds delay, int status) {
    {
        std::lock_guard hold(mutex_);
        finishing_ = true;
    }
    loop_.post([this, delay, status] { loop_.after(delay, [this, status] { settle(status); }); });
}

bool TermCall::settled() const {
    std::lock_guard hold(mutex_);
    return status_.has_value() || finishing_;
}

int TermCall::wait() {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [this] { return status_.has_value(); });
    return *status_;
}

}  // namespace tavvan
