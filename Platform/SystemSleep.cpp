#include "Platform/SystemSleep.hpp"

#include "Platform/Environment.hpp"
#include "Platform/SdBus.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* login1 = "org.freedesktop.login1";
constexpr const char* login1Path = "/org/freedesktop/login1";
constexpr const char* login1Manager = "org.freedesktop.login1.Manager";
constexpr std::uint64_t inhibitTimeout = 5'000'000;  // µs

std::uint64_t monotonicMicros() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

void closeDescriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace

void SystemSleep::Once::run() {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> hold(lock_);
        action = std::exchange(action_, nullptr);
    }
    if (action) action();
}

std::string SystemSleep::systemBusAddress() {
    std::optional<std::string> set = Environment::variable("DBUS_SYSTEM_BUS_ADDRESS");
    return set && !set->empty() ? *set : "unix:path=/run/dbus/system_bus_socket";
}

// One delay inhibitor the watching thread keeps for a kind of announcement ("sleep" or
// "shutdown"): held while nothing is announced, its pending release while something is,
// and when that release falls due at the latest.
struct Held {
    const char* what;
    const char* why;
    int inhibitor = -1;
    std::shared_ptr<SystemSleep::Once> release;
    std::uint64_t releaseDue = UINT64_MAX;

    Held(const char* w, const char* y) : what(w), why(y) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        releaseNow();
        closeDescriptor(inhibitor);
    }

    void releaseNow() {
        if (release) release->run();
        release.reset();
        releaseDue = UINT64_MAX;
    }
    // Hands the inhibitor to a release that runs once, at the completion or the fallback.
    std::shared_ptr<SystemSleep::Once> letGoLater() {
        releaseNow();
        auto once = std::make_shared<SystemSleep::Once>([fd = std::exchange(inhibitor, -1)] { closeDescriptor(fd); });
        release = once;
        releaseDue = monotonicMicros() + static_cast<std::uint64_t>(SystemSleep::fallback.count()) * 1000;
        return once;
    }
};

struct SystemSleep::Watch {
    SystemSleep& owner;
    SdBus::Connection& bus;
    Held sleep{"sleep", "Telling paired devices that this machine sleeps"};
    Held shutdown{"shutdown", "Noting that this machine shuts down"};

    Watch(SystemSleep& o, SdBus::Connection& b) : owner(o), bus(b) {}
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Asks logind for a delay inhibitor of `held`'s kind; a refusal leaves none held.
    void takeInhibitor(Held& held) {
        if (held.inhibitor >= 0) return;
        try {
            SdBus::Message request = bus.methodCall(login1, login1Path, login1Manager, "Inhibit");
            SdBus::check(bus.functions().messageAppend(request.get(), "ssss", held.what, "Tavrin Kelvane",
                                                       held.why, "delay"),
                         "inhibit request");
            SdBus::Message reply = bus.call(request, inhibitTimeout);
            int fd = -1;
            SdBus::check(bus.functions().messageRead(reply.get(), "h", &fd), "inhibitor");
            // The reply owns its descriptor: keep a copy of our own.
            held.inhibitor = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        } catch (const SdBus::SdBusError&) {
            held.inhibitor = -1;
        }
    }
    void takeInhibitors() {
        if (owner.willSleep_) takeInhibitor(sleep);
        if (owner.willShutdown_) takeInhibitor(shutdown);
    }

    // Whether logind is on the bus to announce anything.
    bool logindPresent() {
        try {
            SdBus::Message request =
                bus.methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
            SdBus::check(bus.functions().messageAppend(request.get(), "s", login1), "name request");
            SdBus::Message reply = bus.call(request, inhibitTimeout);
            int present = 0;
            SdBus::check(bus.functions().messageRead(reply.get(), "b", &present), "name owner");
            return present != 0;
        } catch (const SdBus::SdBusError&) {
            return false;
        }
    }

    std::uint64_t releaseDue() const { return std::min(sleep.releaseDue, shutdown.releaseDue); }
    void releaseDueOnes(std::uint64_t now) {
        for (Held* held : {&sleep, &shutdown})
            if (held->releaseDue <= now) held->releaseNow();
    }

    void prepareForSleep(bool sleeping) {
        if (sleeping) {
            sleep.releaseNow();
            if (!owner.willSleep_) return;
            owner.willSleep_([once = sleep.letGoLater()] { once->run(); });
        } else {
            sleep.releaseNow();
            if (owner.willSleep_) takeInhibitor(sleep);
            if (owner.didWake_) owner.didWake_();
        }
    }

    void prepareForShutdown(bool stopping) {
        if (!owner.willShutdown_) return;
        if (stopping) {
            owner.willShutdown_([once = shutdown.letGoLater()] { once->run(); });
        } else {
            shutdown.releaseNow();
            takeInhibitor(shutdown);
        }
    }

    // A PrepareForSleep or PrepareForShutdown signal, its flag handed to `handle`.
    template <void (Watch::*handle)(bool)>
    static int onPrepare(SdBus::sd_bus_message* m, void* self, SdBus::sd_bus_error*) {
        auto* watch = static_cast<Watch*>(self);
        int flag = 0;
        if (watch->bus.functions().messageRead(m, "b", &flag) < 0) return 0;
        (watch->*handle)(flag != 0);
        return 0;
    }
};

SystemSleep::SystemSleep(std::string busAddress, WillSleep willSleep, DidWake didWake, WillShutdown willShutdown)
    : willSleep_(std::move(willSleep)), didWake_(std::move(didWake)), willShutdown_(std::move(willShutdown)) {
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_ < 0) return;  // without a way to stop it, no watch is started
    thread_ = std::thread([this, address = std::move(busAddress)] { watch(address); });
}

SystemSleep::~SystemSleep() {
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    closeDescriptor(stop_);
}

void SystemSleep::watch(const std::string& busAddress) {
    ::pthread_setname_np(::pthread_self(), "system.sleep");
    const std::unique_ptr<SdBus::Connection> connection = SdBus::Connection::reach(busAddress);
    if (!connection) return;  // no bus: nothing will ever be announced
    const SdBus::Api& api = connection->functions();
    Watch watch(*this, *connection);
    if (api.matchSignal(connection->handle(), nullptr, login1, login1Path, login1Manager, "PrepareForSleep",
                        &Watch::onPrepare<&Watch::prepareForSleep>, &watch) < 0)
        return;
    if (willShutdown_ && api.matchSignal(connection->handle(), nullptr, login1, login1Path, login1Manager,
                                         "PrepareForShutdown", &Watch::onPrepare<&Watch::prepareForShutdown>, &watch) < 0)
        return;
    watch.takeInhibitors();
    watching_ = watch.logindPresent();
    struct Ended {
        std::atomic<bool>& watching;
        ~Ended() { watching = false; }
    } ended{watching_};

    for (;;) {
        int processed;
        while ((processed = api.process(connection->handle(), nullptr)) > 0) {
        }
        if (processed < 0) return;  // the bus went away

        std::uint64_t due = watch.releaseDue();
        std::uint64_t busDue = UINT64_MAX;
        if (api.getTimeout(connection->handle(), &busDue) >= 0 && busDue < due) due = busDue;
        int wait = -1;
        if (due != UINT64_MAX) {
            std::uint64_t now = monotonicMicros();
            wait = due <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((due - now + 999) / 1000, INT_MAX));
        }
        int events = api.getEvents(connection->handle());
        pollfd fds[2] = {{api.getFd(connection->handle()), static_cast<short>(events < 0 ? POLLIN : events), 0},
                         {stop_, POLLIN, 0}};
        if (::poll(fds, 2, wait) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        watch.releaseDueOnes(monotonicMicros());
    }
}
