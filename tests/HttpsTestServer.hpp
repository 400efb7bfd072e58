/*
 * Generates its keys and certificates with the openssl command line, listens on a loopback port
 * the kernel picks, and then starts one acceptor thread. For each accepted connection a worker
 * reads one request head, records it, calls the handler and writes at most one reply before
 * closing. The recorded requests and the list of workers share one mutex, while the stop flag and
 * the counters are atomic. Shutdown has a fixed order: set the flag, join the acceptor, join the
 * workers, and only then release the socket and the TLS context they use.
 */
#pragma once
// An HTTPS server on 127.0.0.1 for tests, with a certificate authority of its own: the
// server's certificate names 127.0.0.1, localhost and the hosts given, and `caFile()`
// is the PEM file clients trust. Every connection is served on a thread of its own by a
// handler that chooses the answer from the request; the server counts how many
// requests were in the handler at once. Stops on destruction.

#include "TestFolder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class HttpsTestServer {
public:
    // A head without two spaces gives an empty `path`; it is recorded and handed to the handler
    // all the same.
    struct Request {
        std::string path;     // with its query
        std::string headers;  // the raw request head
    };
    struct Reply {
        int status = 200;
        std::string body;
        int delayMs = 0;      // wait before answering
        bool silent = false;  // never answer (until the server stops)
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit HttpsTestServer(Handler handler, const std::vector<std::string>& hosts = {}) : handler_(std::move(handler)) {
        makeCertificates(hosts);
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, (folder_ / "server.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, (folder_ / "server.key").c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("cannot set up TLS");
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the kernel chooses a free one and servers can run side by side.
        // getsockname() then writes the chosen port back into `a`.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(a.sin_port);
        // Started last, because the thread uses the socket, the TLS context and the handler at
        // once.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~HttpsTestServer() {
        stop_ = true;
        // Joined before the workers are collected, so no connection can add a thread after the
        // swap. The wait is about one 50 ms poll at most.
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            // The threads are moved out and joined without the lock: a worker still has to take it
            // to record its request, and joining while holding it would deadlock.
            std::lock_guard g(lock_);
            workers.swap(workers_);
        }
        for (std::thread& t : workers) t.join();
        ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    std::string caFile() const { return (folder_ / "ca.pem").string(); }
    // "HOST:443:127.0.0.1:PORT", for clients that must reach `host` here.
    std::string connectTo(const std::string& host) const { return host + ":443:127.0.0.1:" + std::to_string(port_); }

    std::vector<Request> requests() const {
        std::lock_guard g(lock_);
        return requests_;
    }
    int mostAtOnce() const { return mostAtOnce_; }

private:
    static void run(const std::string& command) {
        // The command's output is discarded, so the exception names the command that failed but
        // not the reason.
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    void makeCertificates(const std::vector<std::string>& hosts) {
        const std::string d = folder_.path().string();
        std::string names = "subjectAltName=IP:127.0.0.1,DNS:localhost";
        for (const std::string& h : hosts) names += ",DNS:" + h;
        run("cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=TestCA -keyout ca.key -out ca.pem");
        run("cd " + d + " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost "
            "-keyout server.key -out server.csr");
        run("cd " + d + " && printf '%s\\n' '" + names + "' > ext.cnf && openssl x509 -req -in server.csr -CA ca.pem "
            "-CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out server.pem");
    }

    void acceptLoop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The timeout brings the loop back to `stop_` every 50 ms; a blocking accept would
            // keep the destructor waiting for another client.
            if (::poll(&p, 1, 50) != 1) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::lock_guard g(lock_);
            // A finished worker stays in the list until the destructor joins it.
            workers_.emplace_back([this, c] { serve(c); });
        }
    }

    // Waits up to `ms` unless the server stops first.
    void pause(int ms) const {
        // Sleeps in steps of 10 ms, so a stop is noticed within about one step and other waits
        // round up: 25 ms takes three steps, 30 ms.
        for (int waited = 0; waited < ms && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void serve(int c) {
        // A read gives up after 5 s, so a client that connects and sends nothing cannot hold its
        // thread, and with it the destructor, forever.
        timeval tv{5, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, c);
        if (SSL_accept(ssl) == 1) {
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                int n = SSL_read(ssl, buf, sizeof buf);
                // On a closed connection or a timeout the part read so far still goes on to the
                // handler.
                if (n <= 0) break;
                head.append(buf, static_cast<size_t>(n));
            }
            // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters
            // from 4: "/a?b=1".
            const size_t sp = head.find(' '), sp2 = sp == std::string::npos ? sp : head.find(' ', sp + 1);
            Request request{sp2 == std::string::npos ? "" : head.substr(sp + 1, sp2 - sp - 1), head};
            {
                // Recorded before the handler runs, so requests() also shows those still waiting
                // or never answered.
                std::lock_guard g(lock_);
                requests_.push_back(request);
            }
            const int now = ++inHandler_;
            // Raises the maximum without a lock: a failed exchange reloads `seen`, and the loop
            // ends once the stored value is at least `now`.
            for (int seen = mostAtOnce_; now > seen && !mostAtOnce_.compare_exchange_weak(seen, now);) {
            }
            Reply reply = handler_(request);
            // The wait comes before the decrement, so it counts as time in the handler: two
            // requests with a 200 ms delay arriving 50 ms apart make mostAtOnce() 2. For a silent
            // reply, 1 << 30 ms is about twelve days, in effect until the stop.
            pause(reply.silent ? 1 << 30 : reply.delayMs);
            --inHandler_;
            if (!reply.silent) {
                const std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                                         std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
                for (size_t sent = 0; sent < text.size();) {
                    int n = SSL_write(ssl, text.data() + sent, static_cast<int>(std::min<size_t>(text.size() - sent, 1 << 20)));
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
                SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        ERR_clear_error();
        ::close(c);
    }

    // Called from several worker threads at once, without the lock, so a handler must guard
    // whatever state it shares.
    Handler handler_;
    TestFolder folder_;
    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> inHandler_{0};
    std::atomic<int> mostAtOnce_{0};
    // Guards `requests_` and `workers_`; mutable because requests() is const.
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};
