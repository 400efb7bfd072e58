#pragma once
// Tells its owner when the machine is about to sleep and when it has woken, and gives
// the owner a moment before the sleep: while awake it holds a "delay" sleep inhibitor of
// the login manager (logind, over D-Bus); when logind announces the sleep it calls
// `willSleep` with a completion and gives the inhibitor back when the completion is
// called or 3 seconds later, whichever comes first; after the wake it takes a new one
// and calls `didWake`.
//
// An owner with nothing to do before the sleep passes no `willSleep`: it then holds no
// inhibitor and only hears of the wakes.
//
// An owner that passes `willShutdown` also holds a "delay" shutdown inhibitor: when logind
// announces the shutdown (PrepareForShutdown(true)) it calls `willShutdown` with a
// completion and gives that inhibitor back when the completion is called or 3 seconds
// later; a shutdown called off (PrepareForShutdown(false)) takes a new one.
//
// Everything happens on a thread of the watcher's own ("system.sleep"), where the
// callbacks are called; they must return promptly. No bus, no logind or a refused
// inhibitor leave the watcher quiet: it then never holds the sleep back, and `watching`
// tells the owner whether the announcements can come at all.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SystemSleep {
public:
    using Completion = std::function<void()>;
    using WillSleep = std::function<void(Completion)>;
    using DidWake = std::function<void()>;
    using WillShutdown = std::function<void(Completion)>;

    // How long a sleep is held back at most for an owner that does not complete.
    static constexpr std::chrono::milliseconds fallback{3000};

    // A one-shot action: run() runs it at most once, whatever the calls and threads.
    class Once {
    public:
        explicit Once(std::function<void()> action) : action_(std::move(action)) {}
        void run();

    private:
        std::mutex lock_;
        std::function<void()> action_;
    };

    // The system bus: $DBUS_SYSTEM_BUS_ADDRESS when set, else its standard socket.
    static std::string systemBusAddress();

    // Starts watching the login manager on the bus at `busAddress` ("unix:path=...").
    SystemSleep(std::string busAddress, WillSleep willSleep, DidWake didWake, WillShutdown willShutdown = {});
    // Stops watching and gives back whatever inhibitor it holds.
    ~SystemSleep();
    SystemSleep(const SystemSleep&) = delete;
    SystemSleep& operator=(const SystemSleep&) = delete;

    // True while the watcher listens to logind's announcements on a live bus.
    bool watching() const { return watching_; }

private:
    struct Watch;
    void watch(const std::string& busAddress);

    WillSleep willSleep_;
    DidWake didWake_;
    WillShutdown willShutdown_;
    std::atomic<bool> watching_{false};
    int stop_ = -1;  // an eventfd that ends the watch
    std::thread thread_;
};
