#pragma once
// One thread that reads the host's terminals as fast as their programs write, into a
// buffer per terminal that the loop thread takes whole. While the loop copies a batch into
// the screen and sends it, the next batch is already being read: a program writing a
// flood never waits on the screen, and the kernel's small terminal buffer never stays
// full (when it does, every write of the program costs the kernel a wasted hand-over).
// A buffer holds at most `limit` bytes and a little more; at the limit its terminal is
// not read until the loop has taken it, so a program outrunning the loop waits as it
// would on a terminal read by the loop itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace Term {

struct TerminalReaderError : std::runtime_error {
    TerminalReaderError(const std::string& what, int code_) : std::runtime_error(what), code(code_) {}
    int code;  // the errno value
};

class TerminalReader {
public:
    class Feed;

    // Starts the thread, named `name` as the kernel shows it (at most 15 bytes). Throws
    // TerminalReaderError when the thread or its descriptors cannot be made.
    TerminalReader(std::string name, std::size_t limit);
    // Stops the thread; feeds still added are read no more.
    ~TerminalReader();
    TerminalReader(const TerminalReader&) = delete;
    TerminalReader& operator=(const TerminalReader&) = delete;

    // Begins reading `fd` (non-blocking, still the caller's to close, after remove()).
    // `ready` runs on the reader's thread each time bytes or the terminal's end wait that
    // the last take() did not see; it must not block, nor take or remove a feed. Throws
    // TerminalReaderError.
    std::shared_ptr<Feed> add(int fd, std::function<void()> ready);
    // Stops reading the feed's terminal: once it returns, no read of it is under way or
    // will begin. What was read stays for take().
    void remove(const std::shared_ptr<Feed>& feed);

private:
    void run();
    void readFeed(const std::shared_ptr<Feed>& feed, char* chunk);

    std::size_t limit_;
    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<Feed>> feeds_;
    std::uint64_t nextKey_ = 1;
    bool stop_ = false;
    std::string name_;
    std::thread thread_;
};

class TerminalReader::Feed {
public:
    // Moves what was read to the end of `into` (after clearing it); true when the terminal
    // has ended (EIO or end of file) and nothing more will come from the reader.
    bool take(std::string& into);

private:
    friend class TerminalReader;

    Feed(int fd, std::uint64_t key, std::function<void()> ready) : fd_(fd), key_(key), ready_(std::move(ready)) {}

    const int fd_;
    const std::uint64_t key_;
    const std::function<void()> ready_;
    std::mutex mutex_;
    int epoll_ = -1;  // the reader's, for watching again after a pause
    std::string data_;
    bool ended_ = false;
    bool announced_ = false;  // `ready_` ran for what waits
    bool paused_ = false;     // at the limit: not watched until taken
    bool removed_ = false;
    std::size_t limit_ = 0;
};

}  // namespace Term
