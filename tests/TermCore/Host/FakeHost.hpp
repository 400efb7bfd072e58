#pragma once
// A stand-in for the session host on a real socket: it accepts clients and hands every
// frame they send to the test's responder, which answers as a host would, or not at all.

#include "Platform/UnixSocket.hpp"
#include "TermCore/Host/TermConnection.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fakeHost {

class FakeHost {
public:
    using Responder = std::function<void(Term::TermConnection& client, const Term::TermFrame& frame)>;

    // Listens at `path`; a responder that is empty never answers. `closeAtOnce` hangs up
    // on every client without reading a byte, as soon as its first bytes have come.
    FakeHost(const std::string& path, Responder responder, bool closeAtOnce = false)
        : responder_(std::move(responder)), closeAtOnce_(closeAtOnce) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        listener_ = UnixSocket::listenAt(path);
        loop_.sync([this] { loop_.watch(listener_, EPOLLIN, [this](std::uint32_t) { accept(); }); });
    }
    ~FakeHost() {
        loop_.sync([this] {
            loop_.unwatch(listener_);
            for (auto& c : clients_) c->close();
            for (int fd : unread_) {
                loop_.unwatch(fd);
                ::close(fd);
            }
        });
        ::close(listener_);
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Every control message received so far, in order.
    std::vector<Term::TermMessage> received() {
        std::lock_guard hold(mutex_);
        return received_;
    }

private:
    void accept() {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        if (closeAtOnce_) {
            unread_.push_back(fd);
            loop_.watch(fd, EPOLLIN, [this, fd](std::uint32_t) {
                loop_.unwatch(fd);
                std::erase(unread_, fd);
                ::close(fd);
            });
            return;
        }
        auto client = Term::TermConnection::make(fd, loop_);
        Term::TermConnection* raw = client.get();
        client->onFrame = [this, raw](Term::TermFrame frame) {
            if (frame.kind == Term::TermFrame::Kind::control) {
                std::lock_guard hold(mutex_);
                received_.push_back(frame.message);
            }
            if (responder_) responder_(*raw, frame);
        };
        client->start();
        clients_.push_back(client);
    }

    Term::EventLoop loop_{"fake-host"};
    int listener_ = -1;
    Responder responder_;
    bool closeAtOnce_;
    std::vector<std::shared_ptr<Term::TermConnection>> clients_;
    std::vector<int> unread_;  // clients to hang up on once they have sent something
    std::mutex mutex_;
    std::vector<Term::TermMessage> received_;
};

}  // namespace fakeHost
