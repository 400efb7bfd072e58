/*
 * Runs both ends of a runner link inside one test process, over real TCP and the encrypted
 * channel. HostedRunner accepts links on its own thread and passes their events to the RunnerHost;
 * RawSender connects to the address and key that target() gives and stores the frames that come
 * back. Channel callbacks hold a bare pointer to their owner, so each destructor closes its
 * channels and then waits for a last task on the link queue before the members go. In RawSender
 * one mutex guards the frames and the ready flag, and the waiting methods test their conditions
 * under it.
 */
#pragma once
// A runner host on 127.0.0.1 served as the remote gateway serves it: every accepted link a
// responder channel whose runner messages, job input bytes and closing go to the host.
// Its seams run the command with /bin/sh in place of the tool's `run`, call the sending
// device "Office" and find this machine free, unless the test says otherwise. A raw sender
// speaks to it message by message and records what comes back.

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerHost.hpp"
#include "TermCore/Runners/RunnerTarget.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// Fixed answers that do not depend on the machine the test runs on. A test can replace single
// seams in the returned value before handing it to HostedRunner.
inline RunnerHost::Seams testSeams() {
    RunnerHost::Seams s;
    // The command goes to the shell as one argument, so pipes, quotes and redirections in it work.
    s.launcher = [](const GuestLaunch::Launch& launch) {
        return GuestLaunch::Command{"/bin/sh", {"-c", launch.command}};
    };
    s.permitted = [](const std::string&) { return true; };
    s.deviceName = [](const std::string&) { return std::string("Office"); };
    s.hostAllowed = [](const std::string&) { return true; };
    // Idle for 3600 seconds against a threshold of 5 minutes (300 seconds), on mains power with
    // the lid open: the owner is well past counting as away.
    s.lendInputs = [] {
        LendInputs away;
        away.idleSeconds = 3600;
        away.onAC = true;
        away.lidOpen = true;
        away.idleThresholdMinutes = 5;
        away.allowed = true;
        return away;
    };
    s.footprint = [](const std::vector<std::int32_t>&) { return std::uint64_t{0}; };
    s.isGuestProcess = [](const GuestJob&) { return true; };
    s.capabilities = [] { return std::vector<std::string>{}; };
    s.machineName = [] { return std::string("B"); };
    s.guestCeilingMB = [] { return std::int64_t{0}; };
    return s;
}

class HostedRunner {
public:
    // The accepting thread starts in the body, when every member it uses has been built.
    HostedRunner(std::filesystem::path root, RunnerHost::Seams seams = testSeams(), RunnerHost::Timing timing = {})
        : host(RunnerHost::make(std::move(root), std::move(seams), timing)) {
        acceptor_ = std::thread([this] {
            while (true) {
                int fd = listener_.accept();
                // A negative descriptor ends the thread; the destructor relies on this when it
                // closes the listener and then joins.
                if (fd < 0) return;
                // No peer key is given here: in Noise IK the responder learns the initiator's
                // static key from the handshake, while the initiator must know the responder's
                // beforehand.
                auto channel = Remote::SecureChannel::tcpChannel(Remote::TcpConnection::accepted(fd),
                                                                 Remote::NoiseIK::Role::responder, key_, std::nullopt, queue_,
                                                                 Remote::LinkFlavor::main);
                // Accepts whatever key comes, since each RawSender makes a new one.
                channel->authorize = [](const std::string&, const std::string&) -> std::optional<std::string> {
                    return std::string(R"({"name":"B","version":1})");
                };
                // The channel owns this callback, so a shared pointer in it would keep the channel
                // alive for good. An event that finds the channel already gone is dropped.
                std::weak_ptr<Remote::SecureChannel> weak = channel;
                channel->onEvent = [this, weak](Remote::SecureChannel::Event event) {
                    auto from = weak.lock();
                    if (!from) return;
                    using Kind = Remote::SecureChannel::Event::Kind;
                    const std::string key = from->peerStaticKey().value_or("");
                    if (event.kind == Kind::closed) host->linkClosed(from);
                    if (event.kind != Kind::frame) return;
                    const Term::TermFrame& f = event.frame;
                    // Control messages with other ops, and input for streams not named "job:", are
                    // ignored.
                    if (f.kind == Term::TermFrame::Kind::control && RemoteOp::isRunner(f.message.op))
                        host->handle(f.message, from, key);
                    else if (f.kind == Term::TermFrame::Kind::input && f.session.starts_with("job:"))
                        host->receiveBytes(f.session, f.bytes, key);
                };
                {
                    // Stored before it is started, so the destructor finds every channel that may
                    // be running.
                    std::lock_guard lock(mutex_);
                    channels_.push_back(channel);
                }
                channel->start();
            }
        });
    }
    // The order matters: once the accepting thread has been joined no new channel can appear, so
    // the list copied after stopping the host is complete.
    ~HostedRunner() {
        listener_.close();
        acceptor_.join();
        host->stop(0.5);
        std::vector<std::shared_ptr<Remote::SecureChannel>> all;
        {
            std::lock_guard lock(mutex_);
            all = channels_;
        }
        for (auto& c : all) c->close();
        // The posted task refers to this local promise, so the wait also keeps the promise alive
        // until the task has run.
        std::promise<void> drained;
        queue_->post([&] { drained.set_value(); });
        drained.get_future().wait();
    }

    RunnerTarget target() const {
        // Carries the port the listener really got, and the public key a sender needs to begin the
        // handshake.
        return RunnerTarget{"m-b", "B", {key_.publicKey()}, "127.0.0.1:" + std::to_string(listener_.port())};
    }

    std::shared_ptr<RunnerHost> host;

private:
    // Port 0 lets the system pick a free port, so several hosts can run at the same time.
    Remote::TcpListener listener_{"127.0.0.1", 0};
    Crypto::X25519Key key_ = Crypto::X25519Key::generate();
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("hosted-runner");
    std::mutex mutex_;
    std::vector<std::shared_ptr<Remote::SecureChannel>> channels_;
    std::thread acceptor_;
};

// One link to the host, sending what the test says and keeping every frame that comes.
class RawSender {
public:
    explicit RawSender(const RunnerTarget& target) {
        std::string address = *target.address;
        std::size_t colon = address.rfind(':');
        channel_ = Remote::SecureChannel::tcpChannel(
            Remote::TcpConnection::to(address.substr(0, colon), static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)))),
            Remote::NoiseIK::Role::initiator, Crypto::X25519Key::generate(), target.key.raw, queue_, Remote::LinkFlavor::main);
        channel_->onEvent = [this](Remote::SecureChannel::Event e) {
            {
                std::lock_guard lock(mutex_);
                if (e.kind == Remote::SecureChannel::Event::Kind::ready) ready_ = true;
                if (e.kind == Remote::SecureChannel::Event::Kind::frame) frames_.push_back(e.frame);
            }
            // Notified after the lock is released, so a woken waiter can take the mutex at once.
            changed_.notify_all();
        };
        channel_->start(R"({"name":"Office","version":1})");
        waitFor([this] { return ready_; });
    }
    ~RawSender() {
        channel_->close();
        std::promise<void> drained;
        queue_->post([&] { drained.set_value(); });
        drained.get_future().wait();
    }
    template <class T> void send(std::string_view op, const T& payload) {
        channel_->send(Term::TermFrame::control(RemotePayload::message(op, payload)));
    }
    // HostedRunner passes the bytes on only if the stream's name begins with "job:".
    void sendBytes(const std::string& stream, std::string bytes) {
        channel_->send(Term::TermFrame::input(stream, std::move(bytes)));
    }
    // Waits for a control message of `op`; the latest one after `skip` earlier ones.
    std::optional<Term::TermMessage> next(std::string_view op, std::size_t skip = 0) {
        std::optional<Term::TermMessage> found;
        waitFor([&] {
            // Counted afresh at each look, because the scan starts again from the first frame.
            // With skip 1 the first match makes the count 1 and the second is returned. Frames are
            // not used up: the same call made again finds the same message.
            std::size_t seen = 0;
            for (const Term::TermFrame& f : frames_)
                if (f.kind == Term::TermFrame::Kind::control && f.message.op == op && seen++ == skip) {
                    found = f.message;
                    return true;
                }
            return false;
        });
        return found;
    }
    // A copy, so a test can go through it while more frames arrive. Not to be called from a
    // waitFor condition, which already holds this mutex.
    std::vector<Term::TermFrame> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Waits for `done`, asked under this sender's lock whenever a frame comes and every
    // 20 ms besides, for conditions that no frame announces.
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        auto until = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        // The condition is asked before the deadline, so one that already holds succeeds whatever
        // the limit.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            // Waiting releases the mutex, which lets the channel's callback add the frame being
            // waited for.
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }
    // Waits for output bytes of any stream.
    bool waitForOutput() {
        // Output that came before the call counts too, as the stored frames are never cleared.
        return waitFor([this] {
            for (const Term::TermFrame& f : frames_)
                if (f.kind == Term::TermFrame::Kind::output) return true;
            return false;
        });
    }

private:
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("raw-sender");
    std::shared_ptr<Remote::SecureChannel> channel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    std::vector<Term::TermFrame> frames_;
};
