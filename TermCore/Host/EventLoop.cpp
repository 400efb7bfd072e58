#include "TermCore/Host/EventLoop.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Term {

namespace {
constexpr std::uint64_t wakeKey = ~std::uint64_t{0};
std::uint64_t keyOf(int fd, std::uint32_t generation) {
    return (static_cast<std::uint64_t>(generation) << 32) | static_cast<std::uint32_t>(fd);
}
}  // namespace

EventLoop::EventLoop(std::string name) : name_(std::move(name)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
        int err = errno;
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        throw EventLoopError(std::string("event loop: ") + std::strerror(err));
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = wakeKey;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        ::close(epoll_);
        ::close(wake_);
        throw EventLoopError(std::string("event loop: ") + e.what());
    }
}

EventLoop::~EventLoop() {
    halt();
    std::vector<int> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(closing_);
    }
    closeAll(closing);
    ::close(epoll_);
    ::close(wake_);
}

void EventLoop::halt() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (thread_.joinable()) {
        if (onLoopThread()) thread_.detach();
        else thread_.join();
    }
}

void EventLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        posted_.push_back(std::move(work));
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void EventLoop::closeLater(int fd) {
    if (fd < 0) return;
    {
        std::lock_guard lock(mutex_);
        closing_.push_back(fd);
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

// Loop thread, or the destructor once the thread has ended.
void EventLoop::closeAll(std::vector<int>& fds) {
    for (int fd : fds) {
        unwatch(fd);
        ::close(fd);
    }
    fds.clear();
}

void EventLoop::sync(const std::function<void()>& work) {
    if (onLoopThread()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    std::exception_ptr failure;
    post([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    std::unique_lock lock(doneMutex);
    // A loop that is stopping drops the work: give up rather than wait for ever.
    while (!done) {
        if (doneCv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
        std::lock_guard stopLock(mutex_);
        if (stop_) return;
    }
    if (failure) std::rethrow_exception(failure);
}

void EventLoop::watch(int fd, std::uint32_t events, Handler handler) {
    unwatch(fd);
    Watch w{fd, ++generation_, std::make_shared<Handler>(std::move(handler))};
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = keyOf(fd, w.generation);
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0)
        throw EventLoopError(std::string("event loop: watch: ") + std::strerror(errno));
    watches_[fd] = std::move(w);
}

void EventLoop::modify(int fd, std::uint32_t events) {
    auto it = watches_.find(fd);
    if (it == watches_.end()) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = keyOf(fd, it->second.generation);
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev);
}

void EventLoop::unwatch(int fd) {
    auto it = watches_.find(fd);
    if (it == watches_.end()) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    watches_.erase(it);
}

EventLoop::TimerId EventLoop::after(std::chrono::milliseconds delay, std::function<void()> work) {
    return every(delay, std::chrono::milliseconds(0), std::move(work));
}

EventLoop::TimerId EventLoop::every(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                                    std::function<void()> work) {
    TimerId id = nextTimer_++;
    timers_[id] = Timer{Clock::now() + delay, interval, std::make_shared<std::function<void()>>(std::move(work))};
    return id;
}

void EventLoop::cancel(TimerId id) { timers_.erase(id); }

int EventLoop::timeoutMs() const {
    if (timers_.empty()) return -1;
    auto soonest = Clock::time_point::max();
    for (const auto& [id, t] : timers_) soonest = std::min(soonest, t.due);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now()).count();
    return wait < 0 ? 0 : static_cast<int>(std::min<long long>(wait, 60'000));
}

void EventLoop::runTimers() {
    auto now = Clock::now();
    std::vector<TimerId> due;
    for (const auto& [id, t] : timers_)
        if (t.due <= now) due.push_back(id);
    for (TimerId id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;  // cancelled by an earlier timer of this round
        auto work = it->second.work;
        if (it->second.interval.count() > 0) it->second.due = now + it->second.interval;
        else timers_.erase(it);
        (*work)();
    }
}

void EventLoop::run() {
    std::string threadName = name_.substr(0, 15);
    if (!threadName.empty()) ::pthread_setname_np(::pthread_self(), threadName.c_str());
    epoll_event events[64];
    for (;;) {
        int n = ::epoll_wait(epoll_, events, 64, timeoutMs());
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            std::uint64_t key = events[i].data.u64;
            if (key == wakeKey) {
                std::uint64_t count;
                (void)!::read(wake_, &count, sizeof count);
                continue;
            }
            int fd = static_cast<int>(key & 0xFFFFFFFFu);
            auto it = watches_.find(fd);
            // A descriptor unwatched (or watched anew) by an earlier handler of this round.
            if (it == watches_.end() || it->second.generation != (key >> 32)) continue;
            auto handler = it->second.handler;
            (*handler)(events[i].events);
        }
        std::deque<std::function<void()>> work;
        std::vector<int> closing;
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            work.swap(posted_);
            closing.swap(closing_);
        }
        for (auto& w : work) w();
        // After the work posted before them, which may still name these descriptors.
        closeAll(closing);
        runTimers();
    }
    watches_.clear();
    timers_.clear();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(posted_);
    }
    dropped.clear();
    // What was handed over for closing is closed, here or by the destructor.
    std::vector<int> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(closing_);
    }
    closeAll(closing);
}

}  // namespace Term
