/*
 * The constructor listens before it starts the thread, so url() can be used at once. The thread
 * runs serve(), which takes one connection at a time: read the request, store it, wait out the
 * delay, send the response, close. The test and the serving thread share the request list under a
 * mutex, and the stop flag and delay as atomics. A request is stored before its answer goes out,
 * so a client that has its answer finds its request in requests().
 */
#pragma once
// A one-request-at-a-time HTTP server on 127.0.0.1 for tests: answers every request
// with the same canned response and keeps the requests it saw. It stops by itself
// after a few seconds without a client, and on destruction.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class HttpGetTestServer {
public:
    explicit HttpGetTestServer(std::string response) : response_(std::move(response)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The zeroed address asks for port 0, so the kernel picks a free one, and getsockname
        // writes the chosen port back into the same struct.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpGetTestServer() {
        // The flag must be set before the join, or the thread would go on until it runs idle. The
        // socket is closed only after the join, so serve() never polls a closed descriptor.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> requests() const {
        std::lock_guard g(lock_);
        return requests_;
    }
    // Clients wait this long before the answer.
    void delay(int ms) { delayMs_ = ms; }

    static std::string response(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve() {
        // A hundred polls of 50 ms make about five seconds without a client; each accepted
        // connection starts the count again.
        for (int idle = 0; !stop_ && idle < 100; ++idle) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            idle = 0;
            std::string request;
            char buf[4096];
            // The head, then as much of a body as its Content-Length says.
            auto whole = [&] {
                std::size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos) return false;
                std::size_t at = request.find("Content-Length: ");
                if (at == std::string::npos || at > end) return true;
                // The value starts 16 characters after the header name and the body 4 after the
                // head. With the blank line at 100 and a length of 2, the request is whole at 106
                // bytes.
                return request.size() >= end + 4 + std::stoul(request.substr(at + 16));
            };
            while (!whole()) {
                pollfd q{c, POLLIN, 0};
                // A client silent for two seconds ends the reading; what came so far is still
                // stored and answered.
                if (::poll(&q, 1, 2000) != 1) break;
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard g(lock_);
                requests_.push_back(request);
            }
            // Sleeping in steps of 10 ms lets the destructor cut a long delay short.
            for (int waited = 0; waited < delayMs_ && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            size_t sent = 0;
            while (sent < response_.size()) {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a client
                // that has hung up an error here instead of a SIGPIPE that would end the test
                // process.
                ssize_t n = ::send(c, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    std::string response_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
