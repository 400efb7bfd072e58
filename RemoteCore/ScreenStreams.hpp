#pragma once
// The screen streams of one paired Mac's link: the loopback listener a screen viewer connects to,
// each viewer connection, and the lock-guarded table of open streams with the channel they use.
// The viewer's bytes go to the Mac as input frames, the Mac's come back as output frames straight
// from the channel's event handler on the link queue, never through the main thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Remote {

class LinkQueue;
class SecureChannel;

// One viewer's connection. Its reads and writes run on the link queue; `cancel` may come from any
// thread and closes the connection.
class ScreenViewer {
public:
    // A read gives at least 1 and at most this many bytes.
    static constexpr std::size_t largestRead = 131'072;
    // Bytes for the viewer that may wait for it to read them.
    static constexpr std::size_t largestWaiting = 32ull << 20;

    virtual ~ScreenViewer() = default;
    // Queues `bytes` for the viewer without waiting; false, with nothing queued, when more than
    // `largestWaiting` bytes would then wait. On the link queue.
    virtual bool write(std::string bytes) = 0;
    // Reads once; `done` gets the bytes (possibly none) and whether the connection is finished
    // (its end or an error). On the link queue.
    virtual void read(std::function<void(std::string bytes, bool finished)> done) = 0;
    virtual void cancel() = 0;
};

// A TCP listener on 127.0.0.1 at a port the kernel picks. It takes only connections whose other
// end is a socket of the given user (the owner in /proc's TCP tables of that connection's ends);
// any other is closed before a byte is read or written.
class ScreenListener : public std::enable_shared_from_this<ScreenListener> {
public:
    // Throws ListenError when no socket can be made.
    static std::shared_ptr<ScreenListener> make(std::shared_ptr<LinkQueue> queue, std::filesystem::path procRoot,
                                                std::uint32_t uid);
    virtual ~ScreenListener() = default;
    virtual std::uint16_t port() const = 0;
    // Accepts until cancelled; each admitted connection goes to `onViewer` on the link queue.
    virtual void start(std::function<void(std::shared_ptr<ScreenViewer>)> onViewer) = 0;
    virtual void cancel() = 0;
};

class ScreenStreams : public std::enable_shared_from_this<ScreenStreams> {
public:
    void setChannel(std::shared_ptr<SecureChannel> channel);
    std::shared_ptr<SecureChannel> channel() const;
    bool empty() const;
    std::size_t size() const;

    // Keeps `viewer` as stream `id`; `onEnd` runs (on the link queue) when the stream ends from
    // the viewer's side: its end, an error, or a viewer that lets too much wait.
    void add(const std::string& id, std::shared_ptr<ScreenViewer> viewer, std::function<void()> onEnd);
    // Takes the stream out and closes its connection, without `onEnd`; false when it was not there.
    bool remove(const std::string& id);
    // Takes every stream out and closes their connections, without `onEnd`.
    void removeAll();

    // Bytes from the Mac for stream `session`: queued for its viewer, dropped for an unknown id. A
    // viewer that would have more than ScreenViewer::largestWaiting bytes waiting ends its stream.
    void deliver(const std::string& session, std::string bytes);
    // Reads the viewer of stream `id` and sends what it reads to the Mac, the next read only once the
    // channel has taken the bytes before; ends the stream when the viewer is finished.
    void pump(const std::string& id, std::shared_ptr<ScreenViewer> viewer);

private:
    struct Entry {
        std::shared_ptr<ScreenViewer> viewer;
        std::function<void()> onEnd;
    };
    void endFromViewer(const std::string& id);

    mutable std::mutex lock_;
    std::map<std::string, Entry> streams_;
    std::shared_ptr<SecureChannel> channel_;
};

}  // namespace Remote
