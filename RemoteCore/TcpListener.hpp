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
// Those that spoke are handed over by source address in turn, and a full pool makes room
// from the source that holds the most of it: many connections from a few addresses never
// keep another address's one out, nor waiting behind them all.

#include "RemoteCore/SpokenTurns.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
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
// spoke and wait to be handed over among them, each for `deadline` at most, then closed. In
// a full pool a newer one closes the oldest of the source address that holds the most,
// silent or not, when that source holds more than the newer one's own; otherwise the oldest
// silent one of its own source, or it is closed at once when there is none. A connection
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
        std::string from;  // the peer's address, raw bytes
    };
    // What the pool holds of one source address.
    struct Source {
        std::size_t count = 0;          // silent and spoken
        std::set<std::uint64_t> silent;  // their keys in held_, oldest first
    };
    // Takes what waits on the listening socket; false once it is closed or failed.
    bool acceptWaiting();
    void hold(int fd, std::string from);
    // The source whose connection gives way to a newcomer from `newcomer` in a full pool:
    // the one holding the most of it, the newcomer's own among equals.
    std::string givesWay(const std::string& newcomer) const;
    // The oldest silent connection of `from` gives way (one that spoke unheard only joins
    // those that spoke), else its oldest that spoke unless `from` is the newcomer's own.
    // False when nothing gave way: the newcomer is closed.
    bool giveWay(const std::string& from, const std::string& newcomer);
    // One of `from`'s connections left the pool (closed or handed over).
    void leaves(const std::string& from);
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
    SpokenTurns spoken_;  // handed over at the next accepts
    std::map<std::string, Source> sources_;  // of held_ and spoken_
    std::optional<Clock::time_point> restUntil_;  // accepting rests while no descriptor is free
    std::atomic<std::size_t> heldCount_{0};
};

}  // namespace Remote
