#pragma once
// What the client connections of one host hold of frames their peers have not taken yet,
// all together, against one ceiling. A connection that would take the total past it makes
// room first: the connection whose peer has taken nothing for the longest goes (the
// biggest holder among equals), which may be the asking connection itself.
//
// Loop thread only, but for held() and a connection leaving from its destructor.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

namespace Term {

class TermConnection;

class UnsentOutput {
public:
    explicit UnsentOutput(std::size_t ceiling) : ceiling_(ceiling) {}
    UnsentOutput(const UnsentOutput&) = delete;
    UnsentOutput& operator=(const UnsentOutput&) = delete;

    void join(TermConnection* connection);
    // Takes the connection out, with what it still held.
    void leave(TermConnection* connection, std::size_t held);
    // Makes room for `more` bytes of `asking`, closing the open connections that wait
    // longest; false when `asking` itself had to go (it is then closed).
    bool makeRoom(TermConnection& asking, std::size_t more);
    void grow(std::size_t bytes) { held_ += bytes; }
    void shrink(std::size_t bytes) { held_ -= bytes; }
    std::size_t held() const { return held_.load(); }
    std::size_t ceiling() const { return ceiling_; }

private:
    std::shared_ptr<TermConnection> longestWaiting();

    const std::size_t ceiling_;
    std::atomic<std::size_t> held_{0};
    std::mutex mutex_;
    std::set<TermConnection*> members_;
};

}  // namespace Term
