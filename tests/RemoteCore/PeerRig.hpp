#pragma once
// What a test of the link to a paired Mac runs it in: the test's own thread as the peer's main
// thread (work handed to it waits until the test runs it), a manual clock for its timers, and a
// paired Mac in the same process that answers by op and echoes screen bytes.

#include "Platform/Crypto.hpp"
#include "Platform/WorkQueue.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/Scheduler.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace peerRig {

// The main thread of the peer under test: work waits here until the test runs it.
class ManualQueue {
public:
    WorkQueue queue() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
            arrived_.notify_all();
        };
    }

    // Runs what is waiting, and what that hands on, until nothing waits.
    void runPending() {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (work_.empty()) return;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
        }
    }

    std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return work_.size();
    }

    // Runs work as it arrives until `done` holds (it may look at other threads' doings too, so it
    // is asked again every few milliseconds); false when it has not within the deadline.
    bool until(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            runPending();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::unique_lock lock(mutex_);
            arrived_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !work_.empty(); });
        }
    }

    // Waits, without running anything, until `count` pieces of work wait.
    bool untilWaiting(std::size_t count, std::chrono::seconds deadline = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, deadline, [&] { return work_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> work_;
};

// Timers that fire only when the test moves the clock.
class ManualScheduler : public Remote::Scheduler {
public:
    Token after(std::chrono::milliseconds delay, std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        due_.push_back({now_ + delay, ++last_, std::move(work)});
        return last_;
    }
    void cancel(Token token) override {
        std::lock_guard lock(mutex_);
        std::erase_if(due_, [&](const Item& i) { return i.token == token; });
    }

    // Moves the clock by `step`, running what falls due in time order.
    void advance(std::chrono::milliseconds step) {
        std::chrono::milliseconds end;
        {
            std::lock_guard lock(mutex_);
            end = now_ + step;
        }
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                auto first = std::min_element(due_.begin(), due_.end(), [](const Item& a, const Item& b) {
                    return a.at != b.at ? a.at < b.at : a.token < b.token;
                });
                if (first == due_.end() || first->at > end) {
                    now_ = end;
                    return;
                }
                now_ = first->at;
                work = std::move(first->work);
                due_.erase(first);
            }
            work();
        }
    }

    // Timers set to fire exactly `offset` from now.
    std::size_t pendingAt(std::chrono::milliseconds offset) {
        std::lock_guard lock(mutex_);
        return std::count_if(due_.begin(), due_.end(), [&](const Item& i) { return i.at == now_ + offset; });
    }

    // Timers set to fire within `horizon` from now.
    std::size_t pendingWithin(std::chrono::milliseconds horizon) {
        std::lock_guard lock(mutex_);
        return std::count_if(due_.begin(), due_.end(), [&](const Item& i) { return i.at <= now_ + horizon; });
    }

private:
    struct Item {
        std::chrono::milliseconds at;
        Token token;
        std::function<void()> work;
    };
    std::mutex mutex_;
    std::vector<Item> due_;
    std::chrono::milliseconds now_{0};
    Token last_ = 0;
};

// A paired Mac on 127.0.0.1: admits one viewer key, or the pairing code it is given; replies to
// each control message with what `answer` set for its op (taking the request's session when a reply
// names none); echoes input frames as output of the same session.
class TestMac {
public:
    struct Heard {
        std::string op;
        std::optional<std::string> session;
    };

    explicit TestMac(std::string name, std::optional<std::string> viewerKey = std::nullopt)
        : state_(std::make_shared<State>()) {
        state_->name = std::move(name);
        state_->viewerKey = std::move(viewerKey);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~TestMac() {
        listener_.close();
        acceptor_.join();
        std::vector<std::shared_ptr<Remote::SecureChannel>> links;
        {
            std::lock_guard lock(state_->mutex);
            links.swap(state_->links);  // the links' handlers hold the state: no cycle is left
        }
        for (auto& c : links) c->close();
        links.clear();
        // The link queue's thread ends once the closed links let it go: waited for, so no thread of
        // this Mac outlives the test with the per-thread state the cipher library keeps.
        std::weak_ptr<Remote::LinkQueue> queue = queue_;
        queue_.reset();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!queue.expired() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::uint16_t port() const { return listener_.port(); }
    const std::string& publicKey() const { return key_.publicKey(); }

    void answer(const std::string& op, std::vector<Term::TermMessage> replies) {
        std::lock_guard lock(state_->mutex);
        state_->answers[op] = std::move(replies);
    }
    void acceptCode(std::string code) {
        std::lock_guard lock(state_->mutex);
        state_->code = std::move(code);
    }
    // After a screen.open for a stream, sends it this many bytes of output.
    void flood(std::size_t bytes) {
        std::lock_guard lock(state_->mutex);
        state_->flood = bytes;
    }

    std::vector<Heard> heard() {
        std::lock_guard lock(state_->mutex);
        return state_->heard;
    }
    std::size_t count(const std::string& op) {
        std::lock_guard lock(state_->mutex);
        return std::count_if(state_->heard.begin(), state_->heard.end(), [&](const Heard& h) { return h.op == op; });
    }
    std::size_t handshakes() {
        std::lock_guard lock(state_->mutex);
        return state_->ready;
    }
    std::size_t connections() {
        std::lock_guard lock(state_->mutex);
        return state_->accepted;
    }

    void sendToAll(const Term::TermMessage& message) {
        for (auto& c : live()) c->send(Term::TermFrame::control(message));
    }
    void dropAll() {
        for (auto& c : live()) c->close();
    }

private:
    // What the links' handlers share; they hold it, so it outlives the Mac while they run.
    struct State {
        std::mutex mutex;
        std::string name;
        std::optional<std::string> viewerKey;
        std::optional<std::string> code;
        std::map<std::string, std::vector<Term::TermMessage>> answers;
        std::vector<Heard> heard;
        std::vector<std::shared_ptr<Remote::SecureChannel>> links;
        std::size_t ready = 0;
        std::size_t accepted = 0;
        std::size_t flood = 0;
    };

    std::vector<std::shared_ptr<Remote::SecureChannel>> live() {
        std::lock_guard lock(state_->mutex);
        return state_->links;
    }

    void acceptAll() {
        for (;;) {
            int fd = listener_.accept();
            if (fd < 0) return;
            auto channel = Remote::SecureChannel::make(std::make_unique<Remote::TCPPipe>(Remote::TcpConnection::accepted(fd)),
                                                       Remote::NoiseIK::Role::responder, key_, std::nullopt, queue_,
                                                       Remote::LinkFlavor::main);
            std::weak_ptr<Remote::SecureChannel> weak = channel;
            channel->authorize = [state = state_](const std::string& key,
                                                  const std::string& hello) -> std::optional<std::string> {
                std::optional<Remote::RemoteHello> h = Remote::RemoteHello::decoded(hello);
                std::lock_guard lock(state->mutex);
                bool known = state->viewerKey && key == *state->viewerKey;
                bool code = h && h->pairingCode && state->code && *h->pairingCode == *state->code;
                if (!known && !code) return std::nullopt;
                return Remote::RemoteHello::make(state->name, "mac-id").encoded();
            };
            channel->onEvent = [state = state_, weak](Remote::SecureChannel::Event e) {
                onEvent(*state, weak.lock(), std::move(e));
            };
            {
                std::lock_guard lock(state_->mutex);
                ++state_->accepted;
                state_->links.push_back(channel);
            }
            channel->start();
        }
    }

    static void onEvent(State& state, const std::shared_ptr<Remote::SecureChannel>& self, Remote::SecureChannel::Event e) {
        if (!self) return;
        std::vector<Term::TermMessage> replies;
        std::size_t floodBytes = 0;
        {
            std::lock_guard lock(state.mutex);
            if (e.kind == Remote::SecureChannel::Event::Kind::ready) ++state.ready;
            if (e.kind == Remote::SecureChannel::Event::Kind::frame && e.frame.kind == Term::TermFrame::Kind::control) {
                state.heard.push_back({e.frame.message.op, e.frame.message.session});
                if (auto found = state.answers.find(e.frame.message.op); found != state.answers.end())
                    replies = found->second;
                if (e.frame.message.op == "screen.open" && e.frame.message.session &&
                    e.frame.message.session->rfind("screen:probe-", 0) != 0)
                    floodBytes = state.flood;
            }
        }
        if (e.kind != Remote::SecureChannel::Event::Kind::frame) return;
        if (e.frame.kind == Term::TermFrame::Kind::input) {
            self->send(Term::TermFrame::output(e.frame.session, std::move(e.frame.bytes)));
        } else if (e.frame.kind == Term::TermFrame::Kind::control) {
            for (Term::TermMessage reply : replies) {
                if (!reply.session) reply.session = e.frame.message.session;
                self->send(Term::TermFrame::control(std::move(reply)));
            }
            if (floodBytes > 0) floodOut(self, *e.frame.message.session, floodBytes);
        }
    }

    // Output in pieces of 1 MiB, each once the channel has taken the one before, as a Mac streams.
    static void floodOut(const std::shared_ptr<Remote::SecureChannel>& channel, std::string session, std::size_t left) {
        if (left == 0) return;
        std::weak_ptr<Remote::SecureChannel> weak = channel;
        channel->send(Term::TermFrame::output(session, std::string(1 << 20, 'f')), [weak, session, left] {
            if (auto again = weak.lock()) floodOut(again, session, left > (1u << 20) ? left - (1u << 20) : 0);
        });
    }

    Crypto::X25519Key key_ = Crypto::X25519Key::generate();
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("test.mac");
    Remote::TcpListener listener_{"127.0.0.1", 0};
    std::shared_ptr<State> state_;
    std::thread acceptor_;
};

// A relay with no Mac listening: every upgrade is answered 503. Keeps the request lines it got.
class OfflineRelay {
public:
    OfflineRelay() {
        thread_ = std::thread([this] {
            for (;;) {
                int fd = listener_.accept();
                if (fd < 0) return;
                std::string request;
                char buffer[4096];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    ssize_t got = ::read(fd, buffer, sizeof buffer);
                    if (got <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(got));
                }
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request.substr(0, request.find("\r\n")));
                }
                const char answer[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                [[maybe_unused]] ssize_t sent = ::write(fd, answer, sizeof answer - 1);
                ::close(fd);
            }
        });
    }
    ~OfflineRelay() {
        listener_.close();
        thread_.join();
    }
    std::string base() const { return "ws://127.0.0.1:" + std::to_string(listener_.port()) + "/api/vantor-relay/v1/"; }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    Remote::TcpListener listener_{"127.0.0.1", 0};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace peerRig
