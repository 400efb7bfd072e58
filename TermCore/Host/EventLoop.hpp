#pragma once
// One thread that waits on descriptors and timers with epoll and runs their handlers one
// at a time. Everything the session host owns lives on such a thread: handlers never
// block it, and other threads hand it work with post() or sync().

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Term {

struct EventLoopError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void(std::uint32_t events)>;
    using TimerId = std::uint64_t;

    // Starts the loop's thread, named `name` as the kernel shows it (at most 15 bytes).
    // Throws EventLoopError when the thread or its descriptors cannot be made.
    explicit EventLoop(std::string name);
    // Stops the thread as halt() does, and closes the descriptors handed to closeLater().
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Ends the loop's thread and, from any other thread, waits for it: work not yet run is
    // dropped and handlers and timers are destroyed, on the loop's thread, before this
    // returns. Nothing handed over afterwards runs. An owner whose work holds objects that
    // reach the loop through the owner halts it before letting go of it.
    void halt();

    bool onLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Hands work to the loop from any thread; it runs after the work posted before it.
    void post(std::function<void()> work);
    // Runs `work` on the loop and waits for it; an exception it throws is thrown here.
    // On the loop's own thread it runs at once.
    void sync(const std::function<void()>& work);

    // Loop thread only. Watches `fd` for `events` (EPOLLIN, EPOLLOUT, ...); the handler
    // gets what was ready. The descriptor stays the caller's to close, after unwatch().
    void watch(int fd, std::uint32_t events, Handler handler);
    void modify(int fd, std::uint32_t events);
    void unwatch(int fd);
    // Any thread. Unwatches and closes `fd` on the loop, after the work posted before;
    // when the loop ends first, its end closes it.
    void closeLater(int fd);

    // Loop thread only. Runs `work` once after `delay`, or first after `delay` and then
    // every `interval`.
    TimerId after(std::chrono::milliseconds delay, std::function<void()> work);
    TimerId every(std::chrono::milliseconds delay, std::chrono::milliseconds interval, std::function<void()> work);
    void cancel(TimerId id);

private:
    struct Watch {
        int fd;
        std::uint32_t generation;
        std::shared_ptr<Handler> handler;
    };
    struct Timer {
        Clock::time_point due;
        std::chrono::milliseconds interval;
        std::shared_ptr<std::function<void()>> work;
    };

    void run();
    void closeAll(std::vector<int>& fds);
    void runTimers();
    int timeoutMs() const;

    int epoll_ = -1;
    int wake_ = -1;
    bool ending_ = false;  // loop thread only
    std::mutex mutex_;
    std::condition_variable ranSync_;
    std::deque<std::function<void()>> posted_;
    std::vector<int> closing_;
    bool stop_ = false;
    std::map<int, Watch> watches_;
    std::uint32_t generation_ = 0;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
    std::string name_;
    std::thread thread_;
};

}  // namespace Term
