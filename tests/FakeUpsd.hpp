/*
 * Listens on a loopback port and serves it from one thread, which accepts a connection, reads
 * requests line by line until the peer closes or the object goes, and only then takes the next. A
 * complete line is recorded first and then, unless the server is silent, split into words and
 * answered from the table of units. The test may swap the table and read the counts meanwhile, so
 * one mutex guards units and requests, while the switches and the connection count are atomic.
 * Idle waits last 50 ms at most, so destruction, which joins the thread, is not held up by a quiet
 * client.
 */
#pragma once
// A stand-in for upsd on a loopback port: answers LIST UPS, LIST VAR and GET VAR from
// the UPSs a test gives it, one connection at a time on a thread of its own, and counts
// what it was asked. It can also stay silent, or refuse with ERR.

#include "Platform/LoopbackListener.hpp"
#include "Platform/NutClient.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FakeUpsd {
public:
    struct Unit {
        Unit(std::string name, std::vector<std::pair<std::string, std::string>> variables, bool refused = false,
             std::string listLine = {})
            : name(std::move(name)), variables(std::move(variables)), refused(refused), listLine(std::move(listLine)) {}

        std::string name;
        std::vector<std::pair<std::string, std::string>> variables;
        // LIST VAR and GET VAR for this UPS answer "ERR DRIVER-NOT-CONNECTED".
        bool refused = false;
        // The line LIST UPS gives for it; by default UPS <name> "…".
        std::string listLine;
    };

    explicit FakeUpsd(std::vector<Unit> units = {}) : listener_(AF_INET, SOCK_STREAM), units_(std::move(units)) {
        // Started in the body, once all members exist, as the thread uses the listener, the lock
        // and the flags straight away.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeUpsd() {
        stop_ = true;
        thread_.join();
    }
    FakeUpsd(const FakeUpsd&) = delete;
    FakeUpsd& operator=(const FakeUpsd&) = delete;

    Nut::Server server() const { return Nut::Server{"127.0.0.1", listener_.port()}; }

    void setUnits(std::vector<Unit> units) {
        std::lock_guard hold(lock_);
        units_ = std::move(units);
    }
    // Reads requests and never answers.
    void setSilent(bool silent) { silent_ = silent; }
    // LIST UPS answers "ERR ACCESS-DENIED".
    void setRefusing(bool refusing) { refusing_ = refusing; }

    int connections() const { return connections_; }
    // How many requests began with `prefix` ("GET VAR", "LIST VAR ups1", …).
    int asked(const std::string& prefix) const {
        std::lock_guard hold(lock_);
        int n = 0;
        // A plain comparison of the beginning: with "GET VAR ups1 ups.load" and "LIST VAR ups1"
        // recorded, the prefix "GET VAR" counts 1 and an empty prefix counts 2.
        for (const auto& r : requests_) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    static std::string quoted(const std::string& value) {
        std::string out = "\"";
        for (char c : value) {
            // A quote or backslash inside the value gets a backslash before it, so that the
            // closing quote stays unambiguous: 5" goes out as "5\"".
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }

    std::string answer(const std::vector<std::string>& w) {
        std::lock_guard hold(lock_);
        if (w.size() == 2 && w[0] == "LIST" && w[1] == "UPS") {
            if (refusing_) return "ERR ACCESS-DENIED\n";
            std::string out = "BEGIN LIST UPS\n";
            for (const Unit& u : units_) out += (u.listLine.empty() ? "UPS " + u.name + " \"Test UPS\"" : u.listLine) + "\n";
            return out + "END LIST UPS\n";
        }
        const Unit* unit = nullptr;
        // Where the UPS name stands in the request: 2 for both forms. 0 marks a request that is
        // neither, which then ends in ERR UNKNOWN-UPS just as an unlisted name does. The size
        // checks also guarantee that w[3] exists when a GET reaches the search below.
        std::size_t at = w.size() >= 3 && w[0] == "LIST" && w[1] == "VAR" ? 2 : w.size() >= 4 && w[0] == "GET" && w[1] == "VAR" ? 2 : 0;
        for (const Unit& u : units_) {
            if (at != 0 && u.name == w[at]) unit = &u;
        }
        if (!unit) return "ERR UNKNOWN-UPS\n";
        if (unit->refused) return "ERR DRIVER-NOT-CONNECTED\n";
        if (w[0] == "LIST") {
            std::string out = "BEGIN LIST VAR " + unit->name + "\n";
            for (const auto& [k, v] : unit->variables) out += "VAR " + unit->name + " " + k + " " + quoted(v) + "\n";
            return out + "END LIST VAR " + unit->name + "\n";
        }
        for (const auto& [k, v] : unit->variables) {
            if (k == w[3]) return "VAR " + unit->name + " " + k + " " + quoted(v) + "\n";
        }
        return "ERR VAR-NOT-SUPPORTED\n";
    }

    void talk(int fd) {
        std::string buffer;
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char chunk[1024];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            // One read may bring several lines or part of one. Whatever follows the last line feed
            // stays in the buffer: after "LIST UPS", a line feed and "GET V", one request is
            // handled and "GET V" waits for its rest.
            for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                {
                    // Held in a scope of its own: answer() takes the same mutex, which one thread
                    // cannot lock twice. Recording comes before the silent check, so unanswered
                    // requests are counted too.
                    std::lock_guard hold(lock_);
                    requests_.push_back(line);
                }
                if (silent_) continue;
                std::string out = answer(Nut::words(line));
                ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            }
        }
    }

    void serve() {
        while (!stop_) {
            pollfd p{listener_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            talk(fd);
            ::close(fd);
        }
    }

    LoopbackListener listener_;
    // Mutable so that asked(), a const method, can lock it.
    mutable std::mutex lock_;
    std::vector<Unit> units_;
    std::vector<std::string> requests_;
    std::atomic<bool> silent_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};
