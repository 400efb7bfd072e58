#pragma once
// A client that speaks raw bytes on the host's socket, as anything of the same user can:
// it may send half a frame, or nothing at all, and sees exactly what the host does.

#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "TermCore/Host/Waiting.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace hostHarness {

class RawClient {
public:
    explicit RawClient(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() { hangUp(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void hangUp() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Sends all of `bytes`, waiting while the host has not read them; false when the
    // host closed the connection first.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Whether the host has closed its end, looking for up to `seconds`; what it sent
    // before is kept.
    bool closedByHost(double seconds) {
        return waitFor([&] { return readSome(); }, seconds);
    }
    // The first control message with `op` that came; absent when none came in `seconds`
    // or the host closed the connection.
    std::optional<Term::TermMessage> next(const std::string& op, double seconds = 30) {
        std::optional<Term::TermMessage> found;
        waitFor(
            [&] {
                const bool ended = readSome();
                for (const auto& f : frames_)
                    if (f.kind == Term::TermFrame::Kind::control && f.message.op == op) found = f.message;
                return found || ended;
            },
            seconds);
        return found;
    }
    std::size_t received() const { return received_; }

private:
    // Reads what is there; whether the connection has ended.
    bool readSome() {
        if (ended_) return true;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received_ += static_cast<std::size_t>(n);
                for (auto& f : reader_.feed(std::string_view(buffer, static_cast<std::size_t>(n))))
                    frames_.push_back(std::move(f));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            ended_ = true;  // the end of the stream, or a reset
            return true;
        }
    }

    int fd_ = -1;
    bool ended_ = false;
    std::size_t received_ = 0;
    Term::TermFrameReader reader_;
    std::vector<Term::TermFrame> frames_;
};

using RawClients = std::vector<std::unique_ptr<RawClient>>;

// `count` connections to `path`, held until the result goes; fewer when one could not be
// made (a test asserts the count).
inline RawClients holdConnections(const std::string& path, int count) {
    RawClients held;
    for (int i = 0; i < count; ++i) {
        held.push_back(std::make_unique<RawClient>(path));
        if (!held.back()->connected()) {
            held.pop_back();
            break;
        }
    }
    return held;
}

// Whether the host has closed every one of `clients` within `seconds`.
inline bool allClosedByHost(RawClients& clients, double seconds) {
    return waitFor(
        [&] {
            for (auto& c : clients)
                if (!c->closedByHost(0)) return false;
            return true;
        },
        seconds);
}

}  // namespace hostHarness
