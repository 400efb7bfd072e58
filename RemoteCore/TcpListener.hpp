#pragma once
// A listening TCP socket whose accepted connections become pipes (TcpConnection::accepted).
// It takes no connection while the process holds most of the descriptors it may open: the
// process's own clients and files keep their room however many peers knock.
//
// A listener may hold the connections that have not spoken yet itself, in a pool of its own:
// a bare descriptor each, handed over only once their first message waits on it. Anyone can
// open connections and say nothing, or a byte; held here, they cost a few bytes of the
// listener's and never stand between a peer that speaks and whoever takes the connections,
// however far behind that one is. The pool's size and deadline are kept by the listener alone.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace Remote {

// A socket could not be made, bound or listened on; the text carries errno's text.
struct ListenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The descriptors this process may open (its soft limit); a large number when unlimited.
std::size_t descriptorLimit();
// The descriptors past which a listener takes no connection: three quarters of `limit`.
constexpr std::size_t descriptorCeiling(std::size_t limit) { return limit - limit / 4; }

// A listener's connections that have not spoken: at most `room` held at once, those that
// spoke and wait to be handed over among them (a newer one closes the oldest silent one, or
// is closed at once when none is), each for `deadline` at most, then closed. A connection
// has spoken once a whole first message waits: a 4-byte big-endian length, then that many
// bytes, at most `largestFirst` (a longer or empty one closes it). Room 0: none is held,
// each connection is handed over as it comes.
struct SilentPool {
    std::size_t room = 0;
    std::chrono::milliseconds deadline{0};
    std::size_t largestFirst = 0;
};

class TcpListener {
public:
    using Clock = std::chrono::steady_clock;

    // Listens on `host` (a numeric address) and `port` (0: one the kernel picks).
    TcpListener(const std::string& host, std::uint16_t port, SilentPool pool = {});
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the next connection (with a pool, the next that spoke, once `mayHandOver`
    // allows: until then it waits in the pool); its descriptor (close-on-exec), or -1 once
    // closed. A connection that would take a descriptor past the ceiling is closed at once;
    // while the process may open no descriptor at all, it waits. One thread at a time.
    int accept(const std::function<bool()>& mayHandOver = {});
    // Wakes a waiting accept, which then gives -1. From any thread.
    void close();
    // Silent connections the pool holds now. From any thread.
    std::size_t held() const { return heldCount_.load(std::memory_order_acquire); }

private:
    struct Held {
        int fd = -1;
        Clock::time_point accepted;
    };
    // Takes what waits on the listening socket; false once it is closed or failed.
    bool acceptWaiting();
    void hold(int fd);
    // A held connection became readable (`events`): it spoke, ended, or waits on.
    void heard(std::uint64_t key, std::uint32_t events);
    enum class Said { nothing, spoke, ended };
    Said said(int fd, std::uint32_t events) const;
    // A held connection's first message waits: it goes to those handed over next.
    void speak(std::map<std::uint64_t, Held>::iterator at);
    void drop(std::map<std::uint64_t, Held>::iterator at);
    void expire(Clock::time_point now);
    int waitMilliseconds(Clock::time_point now) const;

    int fd_ = -1;
    int epoll_ = -1;
    std::uint16_t port_ = 0;
    SilentPool pool_;
    std::map<std::uint64_t, Held> held_;  // by arrival, oldest first
    std::uint64_t arrivals_ = 0;
    std::deque<Held> spoken_;  // handed over at the next accepts, oldest first
    std::optional<Clock::time_point> restUntil_;  // accepting rests while no descriptor is free
    std::atomic<std::size_t> heldCount_{0};
};

}  // namespace Remote
