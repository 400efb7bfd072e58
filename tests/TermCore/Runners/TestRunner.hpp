/*
 * Accepts links on its own thread, wraps each in a channel and feeds the channel's events to
 * handle(), which records them and sends back the script's answers. The test thread reads the
 * records through accessors that copy under mutex_, usually from inside waitUntil(). All channels
 * share one queue and one key. Teardown has to stop the acceptor first, then close the channels,
 * then drain the queue, because callbacks hold a plain pointer to this object.
 */
#pragma once
// A lending machine played by the test: a listener on 127.0.0.1 whose connections become
// responder channels with a key of their own. It records every frame it receives, in order,
// and answers each control message with what the test's script says; the test may also
// send on the latest link, hold back answers or cut the link.

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerTarget.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestRunner {
public:
    // What to send back for one control message (nothing: stay silent).
    using Script = std::function<std::vector<Term::TermFrame>(const Term::TermMessage&)>;

    // The thread starts in the constructor body, when every member it uses is already initialised.
    // Its loop ends when accept() yields a negative descriptor.
    explicit TestRunner(Script script = {}) : script_(std::move(script)) {
        acceptor_ = std::thread([this] {
            while (true) {
                int fd = listener_.accept();
                if (fd < 0) return;
                auto channel = Remote::SecureChannel::tcpChannel(Remote::TcpConnection::accepted(fd),
                                                                 Remote::NoiseIK::Role::responder, key_, std::nullopt, queue_,
                                                                 Remote::LinkFlavor::main);
                // refuse_ is read at each call, so refuseLinks() affects later authorisations and
                // leaves links already authorised alone.
                channel->authorize = [this](const std::string&, const std::string&) -> std::optional<std::string> {
                    if (refuse_) return std::nullopt;
                    return std::string(R"({"name":"runner","version":1})");
                };
                // The channel owns this callback, so capturing a shared pointer to it would form a
                // cycle and keep it alive for good.
                std::weak_ptr<Remote::SecureChannel> weak = channel;
                channel->onEvent = [this, weak](Remote::SecureChannel::Event event) { handle(std::move(event), weak.lock()); };
                {
                    // Registered before start(), so that by the channel's first event send() and
                    // accepted() already know the link.
                    std::lock_guard lock(mutex_);
                    channels_.push_back(channel);
                    ++accepted_;
                }
                channel->start();
            }
        });
    }
    ~TestRunner() {
        listener_.close();
        // After the join no further channel can be added, so the copy taken below is complete.
        acceptor_.join();
        std::vector<std::shared_ptr<Remote::SecureChannel>> all;
        {
            std::lock_guard lock(mutex_);
            all = channels_;
        }
        // Closed without the lock, since a close event takes mutex_ in handle() and the mutex is
        // not recursive.
        for (auto& c : all) c->close();
        // The queue's work may still name this object: wait until it has run.
        std::promise<void> drained;
        queue_->post([&] { drained.set_value(); });
        drained.get_future().wait();
    }

    RunnerTarget target(std::string macID = "m-1", std::string name = "Studio") const {
        return RunnerTarget{std::move(macID), std::move(name), {key_.publicKey()},
                            "127.0.0.1:" + std::to_string(listener_.port())};
    }
    std::uint16_t port() const { return listener_.port(); }

    void refuseLinks(bool refuse) { refuse_ = refuse; }

    // Every frame received, in order.
    std::vector<Term::TermFrame> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Skips frames that are not control messages, so positions here need not match those in
    // frames().
    std::vector<std::string> ops() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& f : frames_)
            if (f.kind == Term::TermFrame::Kind::control) out.push_back(f.message.op);
        return out;
    }
    // Counts connections before authorisation, so refused links are included.
    int accepted() {
        std::lock_guard lock(mutex_);
        return accepted_;
    }
    int closedLinks() {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Waits for a condition the test reads through the calls above.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto until = std::chrono::steady_clock::now() + limit;
        // The condition runs unlocked because the accessors it calls take mutex_ themselves. A
        // notification can therefore slip in between the check and the wait, and the 20 ms limit
        // makes up for it by checking again.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

    // Sends on the latest link.
    void send(Term::TermFrame frame, std::function<void()> completion = {}) {
        // Before any link is accepted the frame is dropped and the completion never runs.
        std::shared_ptr<Remote::SecureChannel> latest;
        {
            std::lock_guard lock(mutex_);
            if (!channels_.empty()) latest = channels_.back();
        }
        if (latest) latest->send(std::move(frame), std::move(completion));
    }
    // The closed channel stays in channels_, so send() keeps choosing it until another connection
    // is accepted.
    void cutLatest() {
        std::shared_ptr<Remote::SecureChannel> latest;
        {
            std::lock_guard lock(mutex_);
            if (!channels_.empty()) latest = channels_.back();
        }
        if (latest) latest->close();
    }

private:
    // The frame is recorded before the script runs, and the script runs unlocked, so it may call
    // frames() or ops() and will find the current message there. If the channel is already gone,
    // nothing is answered.
    void handle(Remote::SecureChannel::Event event, const std::shared_ptr<Remote::SecureChannel>& from) {
        using Kind = Remote::SecureChannel::Event::Kind;
        std::vector<Term::TermFrame> answers;
        {
            std::lock_guard lock(mutex_);
            if (event.kind == Kind::frame) {
                frames_.push_back(event.frame);
            } else if (event.kind == Kind::closed) {
                ++closed_;
            }
        }
        if (event.kind == Kind::frame && event.frame.kind == Term::TermFrame::Kind::control && script_ && from)
            answers = script_(event.frame.message);
        for (auto& a : answers) from->send(std::move(a));
        changed_.notify_all();
    }

    Script script_;
    // Port 0 lets the kernel pick a free port, which port() and target() then report.
    Remote::TcpListener listener_{"127.0.0.1", 0};
    Crypto::X25519Key key_ = Crypto::X25519Key::generate();
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("test-runner");
    std::atomic<bool> refuse_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Remote::SecureChannel>> channels_;
    std::vector<Term::TermFrame> frames_;
    int accepted_ = 0;
    int closed_ = 0;
    std::thread acceptor_;
};
