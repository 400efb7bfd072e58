#pragma once
// Peers of a remote gateway in its tests: a paired device's link (over TCP or through the
// relay), a connection that never says a word and one that replays a handshake it saw.

#include "LinkCore/PushStoreFixture.hpp"

#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace gatewayPeers {

using namespace std::chrono_literals;
using namespace Remote;
using Term::TermMessage;

// A paired device's link to the gateway, over TCP or through the relay, and what came over it.
struct DeviceLink {
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("device");
    std::shared_ptr<SecureChannel> channel;
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false, closed = false;
    std::string closedWhy;  // the end's reason, "" when none was given
    std::vector<TermMessage> messages;
    std::map<std::string, std::string> outputs;  // bytes of input and output frames, by session

    DeviceLink(const Phone& phone, std::unique_ptr<MessagePipe> pipe, std::optional<std::string> code = std::nullopt) {
        channel = SecureChannel::make(std::move(pipe), NoiseIK::Role::initiator, phone.identity,
                                      RemoteIdentity::identityKey().publicKey(), queue, LinkFlavor::main);
        channel->onEvent = [this](SecureChannel::Event e) {
            std::lock_guard lock(mutex);
            if (e.kind == SecureChannel::Event::Kind::ready) ready = true;
            if (e.kind == SecureChannel::Event::Kind::closed) {
                closed = true;
                closedWhy = e.reason.value_or("");
            }
            if (e.kind == SecureChannel::Event::Kind::frame) {
                if (e.frame.kind == Term::TermFrame::Kind::control) messages.push_back(e.frame.message);
                else outputs[e.frame.session] += e.frame.bytes;
            }
            changed.notify_all();
        };
        channel->start(RemoteHello::make("phone", std::nullopt, std::move(code)).encoded().value_or("{}"));
    }
    static std::unique_ptr<MessagePipe> tcp(std::uint16_t port) {
        return std::make_unique<TCPPipe>(TcpConnection::to("127.0.0.1", port));
    }
    ~DeviceLink() {
        channel->close();
        waitClosed();
    }

    bool waitReady() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return ready || closed; }) && ready;
    }
    bool waitClosed(std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return closed; });
    }
    std::string output(const std::string& session) {
        std::lock_guard lock(mutex);
        return outputs[session];
    }
    void send(TermMessage message) { channel->send(Term::TermFrame::control(std::move(message))); }
    // How the link ended, for a failure's message: "open" while it is not over.
    std::string end() {
        std::lock_guard lock(mutex);
        return closed ? "closed (" + closedWhy + ")" : "open";
    }
    std::optional<TermMessage> next(std::chrono::seconds limit = 30s) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, limit, [&] { return !messages.empty() || closed; }) || messages.empty())
            return std::nullopt;
        TermMessage m = messages.front();
        messages.erase(messages.begin());
        return m;
    }
};

// A connection from `source` (a loopback address) to the gateway that never says a word;
// whether the gateway closed it by `limit`.
struct SilentPeer {
    int fd = -1;
    SilentPeer(const char* source, std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~SilentPeer() {
        if (fd >= 0) ::close(fd);
    }
    bool closedBy(std::chrono::milliseconds limit) const {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
        char byte;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }
};

// A connection from `source` that sends a paired device's first handshake message, as it
// went by on the network, and then holds the connection without a key to go on with.
struct ReplayPeer : SilentPeer {
    ReplayPeer(const char* source, std::uint16_t port, const std::string& message) : SilentPeer(source, port) {
        const std::uint32_t size = static_cast<std::uint32_t>(message.size());
        std::string framed{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                           static_cast<char>(size)};
        framed += message;
        if (fd >= 0 && ::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(framed.size())) {
            ::close(fd);
            fd = -1;
        }
    }
    // Whether the gateway answered with the handshake's second message by `limit`; the
    // answer is read, so that what comes next is the connection's end.
    bool answered(std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        std::string got;
        for (;;) {
            if (got.size() >= 4) {
                const std::size_t body = (std::size_t(static_cast<unsigned char>(got[0])) << 24) |
                                         (std::size_t(static_cast<unsigned char>(got[1])) << 16) |
                                         (std::size_t(static_cast<unsigned char>(got[2])) << 8) |
                                         std::size_t(static_cast<unsigned char>(got[3]));
                if (got.size() >= 4 + body) return body > 0;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[512];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) return false;
            got.append(chunk, static_cast<std::size_t>(n));
        }
    }
};

}  // namespace gatewayPeers
