/*
 * Lets a test wait for callbacks that arrive on another thread, and talk to a link byte by byte
 * over loopback TCP. The callbacks handed out by PipeRecorder all go through change, which updates
 * the record under the mutex and wakes waitUntil. RawPeer opens its socket with connect; framed
 * builds the length-prefixed bytes it can write, and readMessage takes the same prefix apart on
 * the way in.
 */
#pragma once
// What a pipe or a channel reported, gathered from its queue's thread for a test to wait on,
// and a plain socket playing the peer.

#include "RemoteCore/MessagePipe.hpp"
#include "RemoteCore/TcpListener.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The callbacks capture this, so a recorder must outlive whatever may still call them.
struct PipeRecorder {
    std::mutex mutex;
    std::condition_variable changed;
    int ready = 0;
    // Latches when a message arrives while ready is still 0. The order would otherwise be lost,
    // since messages and ready are recorded separately.
    bool messageBeforeReady = false;
    std::vector<std::string> messages;
    // A list, not a flag, so that a close reported twice shows up as two entries.
    std::vector<std::optional<std::string>> closes;

    Remote::MessagePipe::Ready onReady() {
        return [this] { change([&] { ++ready; }); };
    }
    Remote::MessagePipe::Message onMessage() {
        return [this](std::string m) {
            change([&] {
                if (ready == 0) messageBeforeReady = true;
                messages.push_back(std::move(m));
            });
        };
    }
    Remote::MessagePipe::Closed onClose() {
        return [this](std::optional<std::string> r) { change([&] { closes.push_back(std::move(r)); }); };
    }
    void change(const std::function<void()>& what) {
        std::lock_guard lock(mutex);
        what();
        changed.notify_all();
    }
    // The condition runs with the mutex held, so it may read the fields directly but must not call
    // change or waitUntil, which would lock the same mutex again. The result is the condition's
    // last value, hence false once the limit passes unmet.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
};

// The peer's side of a connection: plain blocking socket calls.
struct RawPeer {
    int fd = -1;
    RawPeer() = default;
    RawPeer(RawPeer&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    // Swapping hands the old descriptor to other, whose destructor closes it.
    RawPeer& operator=(RawPeer&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~RawPeer() {
        if (fd >= 0) ::close(fd);
    }
    static RawPeer connect(std::uint16_t port) {
        RawPeer p;
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect leaves fd at -1, after which write returns false and read returns an
        // empty string.
        if (::connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::close(std::exchange(p.fd, -1));
        return p;
    }
    bool write(const std::string& bytes) const {
        std::size_t at = 0;
        while (at < bytes.size()) {
            // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error return instead of a SIGPIPE that would end the
            // test process.
            ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Exactly `size` bytes, or what came before the end.
    std::string read(std::size_t size) const {
        std::string out(size, '\0');
        std::size_t at = 0;
        while (at < size) {
            ssize_t n = ::recv(fd, out.data() + at, size - at, 0);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        out.resize(at);
        return out;
    }
    // One length-prefixed message; empty at the end of the stream.
    std::string readMessage() const {
        std::string header = read(4);
        if (header.size() < 4) return {};
        // The length is big-endian: 00 00 01 02 gives 256 + 2 = 258. Each byte goes through
        // unsigned char first, because a signed char of 0x80 or more would spread its sign over
        // the higher bits. A length of 0 also yields an empty string, just like the end of the
        // stream.
        std::size_t length = (std::size_t(static_cast<unsigned char>(header[0])) << 24) |
                             (std::size_t(static_cast<unsigned char>(header[1])) << 16) |
                             (std::size_t(static_cast<unsigned char>(header[2])) << 8) |
                             std::size_t(static_cast<unsigned char>(header[3]));
        return read(length);
    }
    // Ends this side's sending while reading stays possible, so a test can still collect what the
    // other side sends after it sees the end.
    void shutdownWrite() const { ::shutdown(fd, SHUT_WR); }
};

// Most significant byte first, matching readMessage: 258 becomes 00 00 01 02. On its own it can
// announce a length without the body that should follow.
inline std::string lengthPrefix(std::uint32_t length) {
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
            static_cast<char>(length)};
}
inline std::string framed(const std::string& body) { return lengthPrefix(static_cast<std::uint32_t>(body.size())) + body; }
