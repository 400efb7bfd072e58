#pragma once
// A lending machine for the benchmarks: a listener on 127.0.0.1 whose one connection
// becomes a responder channel that asks for every file of a job, places each beneath its
// folder with its digest checked, answers the sender's leases, and answers job.sent with
// job.started and a clean exit; asked for an offer, it is free. A file it cannot place ends its part: the failure is
// kept for the benchmark to report, and nothing more is received.

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RunnerRecords.hpp"
#include "TermCore/Runners/IncomingFile.hpp"
#include "TermCore/Runners/RunnerTarget.hpp"

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace benchrunner {

// Receives every file of a job into `into` and answers job.sent with job.started.
class Receiver {
public:
    explicit Receiver(std::filesystem::path into) : into_(std::move(into)) {
        thread_ = std::thread([this] {
            int fd = listener_.accept();
            if (fd < 0) return;
            channel_ = Remote::SecureChannel::tcpChannel(Remote::TcpConnection::accepted(fd), Remote::NoiseIK::Role::responder,
                                                         key_, std::nullopt, queue_, Remote::LinkFlavor::main);
            channel_->authorize = [](const std::string&, const std::string&) {
                return std::optional<std::string>(R"({"name":"bench","version":1})");
            };
            // Frames are handled on a queue of their own, as the lending side's runner host
            // takes them from its link.
            channel_->onEvent = [this](Remote::SecureChannel::Event e) {
                if (e.kind != Remote::SecureChannel::Event::Kind::frame) return;
                files_->post([this, e = std::move(e)] {
                    if (!failure().empty()) return;
                    try {
                        handle(e);
                    } catch (const std::exception& error) {
                        incoming_.reset();
                        std::lock_guard lock(failureLock_);
                        failure_ = std::string("could not place a file: ") + error.what();
                    }
                });
            };
            channel_->start();
        });
    }
    ~Receiver() {
        listener_.close();
        thread_.join();
        if (channel_) channel_->close();
        for (const auto& queue : {queue_, files_}) {
            std::promise<void> drained;
            queue->post([&] { drained.set_value(); });
            drained.get_future().wait();
        }
    }
    // Why the receiver stopped taking files; empty while it has not.
    std::string failure() const {
        std::lock_guard lock(failureLock_);
        return failure_;
    }
    RunnerTarget target() const {
        return {"bench", "Bench", {key_.publicKey()}, "127.0.0.1:" + std::to_string(listener_.port())};
    }

private:
    void handle(const Remote::SecureChannel::Event& e) {
        if (e.kind != Remote::SecureChannel::Event::Kind::frame) return;
        const Term::TermFrame& f = e.frame;
        if (f.kind == Term::TermFrame::Kind::input) {
            if (incoming_ && incoming_->write(f.bytes)) {
                incoming_->finish();
                incoming_.reset();
            }
            return;
        }
        const Term::TermMessage& m = f.message;
        if (m.op == RemoteOp::runnerOffer) {
            channel_->send(Term::TermFrame::control(
                RemotePayload::message(RemoteOp::runnerOffer, RunnerOfferReply::make(true, "free", {}, "Bench", "1.0", 0))));
        } else if (m.op == RemoteOp::jobStart) {
            auto start = RemotePayload::payload<RunnerJobStart>(m);
            std::vector<std::string> paths;
            for (const auto& entry : start->manifest) {
                paths.push_back(entry.path);
                digests_[entry.path] = entry.sha256;
            }
            channel_->send(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobNeed, RunnerJobNeed{start->id, paths})));
        } else if (m.op == RemoteOp::jobFile) {
            auto file = RemotePayload::payload<RunnerJobFile>(m);
            incoming_ = std::make_unique<IncomingFile>(into_, file->path, file->size, file->mode, digests_[file->path]);
            if (file->size == 0) {
                incoming_->finish();
                incoming_.reset();
            }
        } else if (m.op == RemoteOp::jobLease) {
            // Answered as the lending side answers it: a sender that hears nothing from the
            // runner for 90 s takes the link for lost, and a slow receive takes that long.
            auto ref = RemotePayload::payload<RunnerJobRef>(m);
            if (ref)
                channel_->send(Term::TermFrame::control(
                    RemotePayload::message(RemoteOp::jobLease, RunnerJobRef{ref->id, {}, {}})));
        } else if (m.op == RemoteOp::jobSent) {
            auto ref = RemotePayload::payload<RunnerJobRef>(m);
            channel_->send(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobStarted, RunnerJobRef{ref->id, {}, {}})));
            RunnerJobExit exit = RunnerJobExit::made(ref->id, RunnerOutcome::done, std::nullopt);
            exit.status = 0;
            channel_->send(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobExit, exit)));
        }
    }

    std::filesystem::path into_;
    Remote::TcpListener listener_{"127.0.0.1", 0};
    Crypto::X25519Key key_ = Crypto::X25519Key::generate();
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("bench-recv");
    std::shared_ptr<Remote::LinkQueue> files_ = Remote::LinkQueue::make("bench-files");
    std::shared_ptr<Remote::SecureChannel> channel_;
    std::unique_ptr<IncomingFile> incoming_;
    std::map<std::string, std::string> digests_;
    mutable std::mutex failureLock_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace benchrunner
