#include "tavvan/TermCall.hpp"

#include <cstdio>

namespace tavvan {

TermCall::TermCall(const std::string& socket) : connection_(Term::TermConnection::connect(socket, loop_)) {}

TermCall::~TermCall() {
    if (connection_) connection_->close();
}

void TermCall::start(std::function<void(const Term::TermMessage&)> onMessage) {
    connection_->onFrame = [this, onMessage = std::move(onMessage)](Term::TermFrame frame) {
        if (frame.kind != Term::TermFrame::Kind::control || settled()) return;
        onMessage(frame.message);
    };
    connection_->onClose = [this] { settle(1); };
    connection_->start();
}

void TermCall::send(const Term::TermMessage& message) { connection_->send(Term::TermFrame::control(message)); }

void TermCall::sendInput(const std::string& session, const std::string& bytes) {
    connection_->send(Term::TermFrame::input(session, bytes));
}

void TermCall::after(std::chrono::milliseconds delay, std::function<void()> work) {
    loop_.post([this, delay, work = std::move(work)] {
        loop_.after(delay, [this, work] {
            if (!settled()) work();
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
