#pragma once
// A TCP relay on 127.0.0.1 between one sender and a lending machine played by the test.
// Stalled, it stops reading what the sender writes, so the sender's writes back up in the
// kernel and its send completions stop coming; the other direction keeps flowing. It also
// tells how many bytes the kernel holds between the two sides, so a test can tell what the
// sender has handed on from what it still keeps in flight itself.

#include "RemoteCore/TcpListener.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <linux/sockios.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class StallingProxy {
public:
    explicit StallingProxy(std::uint16_t target) : target_(target) {
        thread_ = std::thread([this] { serve(); });
    }
    ~StallingProxy() {
        done_ = true;
        listener_.close();
        thread_.join();
        for (int fd : {client_.load(), server_.load()})
            if (fd >= 0) ::close(fd);
    }
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    void stall(bool on) { stalled_ = on; }

    // Bytes the sender wrote that nobody read yet: what its socket has not handed over
    // plus what waits unread at this end. Nothing before the sender connected.
    std::optional<std::int64_t> bytesHeldByTheKernel() const {
        int accepted = client_.load();
        if (accepted < 0) return std::nullopt;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return std::nullopt;
        int unread = 0;
        if (::ioctl(accepted, SIOCINQ, &unread) != 0) return std::nullopt;
        // The sender's socket lives in this process: the descriptor bound to the port the
        // accepted connection came from.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            int fd = std::stoi(entry.path().filename().string());
            sockaddr_in own{};
            socklen_t ownLength = sizeof own;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0 || own.sin_family != AF_INET) continue;
            if (own.sin_port != peer.sin_port) continue;
            int unsent = 0;
            if (::ioctl(fd, SIOCOUTQ, &unsent) != 0) return std::nullopt;
            return static_cast<std::int64_t>(unread) + unsent;
        }
        return std::nullopt;
    }

private:
    void serve() {
        int client = listener_.accept();
        if (client < 0) return;
        int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(target_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(client);
            if (server >= 0) ::close(server);
            return;
        }
        client_ = client;
        server_ = server;
        char buffer[65536];
        while (!done_) {
            pollfd fds[2] = {{client, static_cast<short>(stalled_ ? 0 : POLLIN), 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 20) < 0 && errno != EINTR) return;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    ::shutdown(fds[1 - i].fd, SHUT_WR);
                    return;
                }
                if (!writeAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
            }
        }
    }
    static bool writeAll(int fd, const char* bytes, std::size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    std::uint16_t target_;
    Remote::TcpListener listener_{"127.0.0.1", 0};
    std::atomic<bool> stalled_ = false;
    std::atomic<bool> done_ = false;
    std::atomic<int> client_ = -1;
    std::atomic<int> server_ = -1;
    std::thread thread_;
};
