#pragma once
// What a pipe tells its user, told only while the pipe object lives. The pipe's work runs on
// its queue, but its user may drop the pipe from any thread: `silence` waits for a report in
// progress to finish and lets none through after it, so nothing reaches a user that is gone.

#include "RemoteCore/MessagePipe.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Remote {

class PipeReports {
public:
    void set(MessagePipe::Ready ready, MessagePipe::Message message, MessagePipe::Closed closed) {
        std::lock_guard lock(mutex_);
        ready_ = std::move(ready);
        message_ = std::move(message);
        closed_ = std::move(closed);
    }

    void ready() {
        std::lock_guard lock(mutex_);
        if (!silenced_ && ready_) ready_();
    }
    void message(std::string bytes) {
        std::lock_guard lock(mutex_);
        if (!silenced_ && message_) message_(std::move(bytes));
    }
    void closed(std::optional<std::string> reason) {
        std::lock_guard lock(mutex_);
        if (!silenced_ && closed_) closed_(std::move(reason));
    }

    // From any thread, also from within a report (the user dropping the pipe there): the
    // callbacks themselves stay until the pipe's state goes, as one may be running.
    void silence() {
        std::lock_guard lock(mutex_);
        silenced_ = true;
    }
    bool silenced() const { return silenced_; }

private:
    // Recursive: a report may send, and a send that fails reports on the same thread.
    std::recursive_mutex mutex_;
    std::atomic<bool> silenced_{false};
    MessagePipe::Ready ready_;
    MessagePipe::Message message_;
    MessagePipe::Closed closed_;
};

}  // namespace Remote
