/*
 * Runs a D-Bus service on a thread of its own, which takes the login1 name, answers Inhibit calls
 * and emits the queued signals. Test threads queue announcements and look at what was recorded;
 * lock_ guards the queue, the requests and the kept pipe ends between the two sides. Construction
 * waits for the service, so once ready() is true a call finds the name taken. Destruction joins
 * the thread before it closes the pipe ends.
 */
#pragma once
// A stand-in for logind served on a private bus (a dbus-daemon of the test's own): it
// hands out inhibitors as pipes, so a test sees when the watcher gives one back (the
// pipe's other end hangs up), and announces sleeps and wakes, and shutdowns.

#include "PrivateBus.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fakeLogin1 {

using namespace std::chrono_literals;

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class FakeLogin1 {
public:
    FakeLogin1(const std::string& address, bool refuse) : refuse_(refuse) {
        connection_ = std::make_unique<SdBus::Connection>(address);
        thread_ = std::thread([this] { serve(); });
        waitUntil([this] { return ready_.load(); });
    }
    ~FakeLogin1() {
        stop_ = true;
        thread_.join();
        for (int fd : heldEnds_) ::close(fd);
    }

    bool ready() const { return ready_; }
    void announce(bool sleeping) {
        std::lock_guard<std::mutex> hold(lock_);
        announcements_.push_back({"PrepareForSleep", sleeping});
    }
    void announceShutdown(bool stopping) {
        std::lock_guard<std::mutex> hold(lock_);
        announcements_.push_back({"PrepareForShutdown", stopping});
    }
    std::vector<std::array<std::string, 4>> requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    std::size_t inhibitors() {
        std::lock_guard<std::mutex> hold(lock_);
        return heldEnds_.size();
    }
    // Whether the watcher still holds inhibitor `i` (in the order they were taken).
    bool held(std::size_t i) {
        std::lock_guard<std::mutex> hold(lock_);
        // This class writes nothing to the pipe, so a poll that doesn't wait returns 0 while the
        // other end is open and 1, for the hang-up, once its last copy is closed. An index past
        // the last inhibitor makes at() throw.
        pollfd p{heldEnds_.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    std::unique_ptr<SdBus::Connection> connection_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    bool refuse_;
    std::mutex lock_;
    std::deque<std::pair<const char*, bool>> announcements_;
    std::vector<std::array<std::string, 4>> requests_;
    std::vector<int> heldEnds_;

    static int handle(SdBus::sd_bus_message* m, void* self, void*) { return static_cast<FakeLogin1*>(self)->answer(m); }

    int answer(SdBus::sd_bus_message* m) {
        if (std::string(busServerApi()->member(m)) != "Inhibit") return -EINVAL;
        const char* args[4] = {};
        connection_->functions().messageRead(m, "ssss", &args[0], &args[1], &args[2], &args[3]);
        std::lock_guard<std::mutex> hold(lock_);
        // Recorded before the refusal, so a refused request still shows in requests() while
        // inhibitors() stays the same.
        requests_.push_back({args[0], args[1], args[2], args[3]});
        if (refuse_) return -EACCES;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
        // The reply carries its own duplicate of the descriptor, so the local copy is closed next;
        // left open, it would keep held() true after the watcher let go.
        int r = busServerApi()->reply(m, "h", ends[1]);
        ::close(ends[1]);
        heldEnds_.push_back(ends[0]);
        return r;
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(connection_->handle(), "org.freedesktop.login1", 0) < 0) return;
        if (api.addFallback(connection_->handle(), nullptr, "/", &FakeLogin1::handle, this) < 0) return;
        ready_ = true;
        while (!stop_) {
            std::optional<std::pair<const char*, bool>> next;
            {
                // process() runs answer() on this thread, and answer() takes lock_, so the lock is
                // held only while the queue is popped; holding it across process() would deadlock.
                std::lock_guard<std::mutex> hold(lock_);
                if (!announcements_.empty()) {
                    next = announcements_.front();
                    announcements_.pop_front();
                }
            }
            if (next)
                api.emitSignal(connection_->handle(), "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               next->first, "b", static_cast<int>(next->second));
            // Waits only when there was nothing to process, and at most 20'000 microseconds, so a
            // new announcement or stop_ is noticed soon though neither wakes the bus.
            if (api.process(connection_->handle(), nullptr) == 0) api.wait(connection_->handle(), 20'000);
        }
    }
};

}  // namespace fakeLogin1
