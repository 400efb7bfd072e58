#pragma once
// One end of a connection on the session host's socket: reads the stream into frames
// for its owner, writes frames without ever blocking the owner's loop, and reports its
// end exactly once. The host wraps every accepted client in one; clients connect with
// connect().
//
// Reading, frame delivery and writing all run on the owner's EventLoop. Writes that the
// peer does not take are queued: a peer that takes nothing for 5 seconds while bytes
// wait, or that lets more than 32 MiB pile up, is closed; connections that share one
// ceiling of unsent bytes make room there as well. The descriptor is closed on the loop,
// so no write can reach it after it was closed.
//
// What a peer sends may be limited (the host limits its clients): a frame must end
// within a deadline of its first bytes, and the unfinished frames of all connections that
// share one ceiling hold at most that much. A peer that passes either is closed, and
// what it had sent of its frame is let go.

#include "TermCore/Host/EventLoop.hpp"
#include "TermCore/Host/UnfinishedFrames.hpp"
#include "TermCore/Host/UnsentOutput.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Term {

class TermConnection : public std::enable_shared_from_this<TermConnection> {
public:
    static constexpr std::size_t maxQueued = 32 * 1024 * 1024;
    static constexpr std::chrono::milliseconds stallLimit{5000};

    // How long connect() waits while the host has not room for one more connection waiting
    // to be taken.
    static constexpr std::chrono::milliseconds connectLimit{5000};

    // Connects to the socket at `path`; nothing when there is no socket or no peer, the
    // path is longer than an address holds, or the host takes no connection within
    // `connectLimit`. Then `failure`, when given, gets the errno value: ETIMEDOUT for the
    // last. Not started.
    static std::shared_ptr<TermConnection> connect(const std::string& path, EventLoop& loop, int* failure = nullptr);
    // Wraps a connected socket, which it then owns: makes it non-blocking. Not started.
    static std::shared_ptr<TermConnection> make(int fd, EventLoop& loop);

    // Closes the descriptor of a connection its owner never closed; calls no callback.
    ~TermConnection();
    TermConnection(const TermConnection&) = delete;
    TermConnection& operator=(const TermConnection&) = delete;

    // Set before start(). onFrame runs on the loop for every frame, in stream order, and
    // never once close() has returned; onClose once, on the thread that closed the
    // connection (the loop when it ended by itself).
    std::function<void(TermFrame)> onFrame;
    std::function<void()> onClose;

    struct ReadLimits {
        // How long a frame may take from its first bytes to its last; none when zero.
        // Time while reading is paused does not count.
        std::chrono::milliseconds frameDeadline{0};
        // Shared with the other connections whose unfinished frames count together.
        std::shared_ptr<UnfinishedFrames> unfinished;
    };
    // Set before start(); by default nothing is limited.
    ReadLimits readLimits;
    // Shared with the other connections whose unsent bytes count together; set before
    // start(). By default only this connection's own limit holds.
    std::shared_ptr<UnsentOutput> unsent;

    // Begins reading. Any thread.
    void start();
    // Encodes the frame on the calling thread and queues the bytes for writing; dropped
    // when the connection is closed. Any thread.
    void send(const TermFrame& frame);
    void sendEncoded(std::string bytes);
    // Stops taking bytes from the peer while `paused` (what the kernel buffers waits
    // there); a peer that hangs up is still read to the end. Any thread.
    void pauseReading(bool paused);
    // Ends the connection; any number of times, from any thread. Off the loop it waits
    // for a frame being delivered to onFrame, so the owner may go away once it returns.
    void close();
    bool isClosed() const;
    // The errno value of the read or write that ended the connection; 0 while it is open,
    // when the peer ended its stream, or when this side closed it. Any thread.
    int endError() const { return endError_.load(); }

    int fd() const { return fd_; }
    // Bytes waiting to be written; loop thread only.
    std::size_t queuedBytes() const { return queued_; }
    // Loop thread only. Since when the bytes waiting have waited for the peer: when the
    // queue last began or last moved; meaningful while bytes wait.
    EventLoop::Clock::time_point waitingSince() const { return lastProgress_; }
    // Loop thread only. While the peer has not taken everything sent to it, queued here or
    // still in the socket: since when it has taken nothing more (the last time the socket
    // took bytes); nothing when all was taken.
    std::optional<EventLoop::Clock::time_point> unreadSince() const;

private:
    TermConnection(int fd, EventLoop& loop);
    void readable(std::uint32_t events);
    void enqueue(std::string bytes);
    void flush();
    void watchWrites(bool on);
    std::uint32_t watchedEvents() const;
    void installWatch();
    void checkStall();
    // Loop thread, after each read: false when the frames unfinished now pass the ceiling.
    bool withinLimits();
    void watchFrame();
    void checkFrame();
    void armFrameTimer(std::chrono::milliseconds wait);
    // Loop thread. Stops writing; closes the descriptor when asked (else closeLater() does).
    void tearDown(bool closeDescriptor);

    int fd_;
    EventLoop& loop_;
    TermFrameReader reader_;
    mutable std::mutex mutex_;
    std::mutex delivering_;   // held on the loop while onFrame runs
    bool closed_ = false;     // under mutex_
    std::atomic<int> endError_ = 0;
    bool started_ = false;    // under mutex_
    bool tornDown_ = false;   // loop thread
    bool reading_ = false;    // loop thread: readable() is under way
    bool writeFailed_ = false;  // loop thread: the peer is gone; what it sent is read, then the end
    std::deque<std::string> out_;
    std::size_t outOffset_ = 0;  // bytes of out_.front() already written
    std::size_t queued_ = 0;
    bool writesWatched_ = false;
    std::atomic<bool> readsPaused_ = false;
    bool watchInstalled_ = false;
    EventLoop::Clock::time_point lastProgress_{};
    EventLoop::Clock::time_point lastWritten_{};
    EventLoop::TimerId stallTimer_ = 0;
    // Loop thread: the reader's share of `readLimits.unfinished`, and the frame under way.
    std::size_t held_ = 0;
    bool inFrame_ = false;
    std::uint64_t frameNumber_ = 0;
    EventLoop::Clock::time_point frameBegan_{};
    EventLoop::TimerId frameTimer_ = 0;
};

}  // namespace Term
