#include "Platform/SystemSleep.hpp"

#include "Platform/Environment.hpp"
#include "Platform/SdBus.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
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

// What the watching thread keeps: the inhibitor while awake, the pending release while
// a sleep is announced, and when that release falls due at the latest.
struct SystemSleep::Watch {
    SystemSleep& owner;
    SdBus::Connection& bus;
    int inhibitor = -1;
    std::shared_ptr<Once> release;
    std::uint64_t releaseDue = UINT64_MAX;

    Watch(SystemSleep& o, SdBus::Connection& b) : owner(o), bus(b) {}
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        releaseNow();
        closeDescriptor(inhibitor);
    }

    // Asks logind for a delay inhibitor of sleep; a refusal leaves none held.
    void takeInhibitor() {
        if (inhibitor >= 0 || !owner.willSleep_) return;
        try {
            SdBus::Message request = bus.methodCall(login1, login1Path, login1Manager, "Inhibit");
            SdBus::check(bus.functions().messageAppend(request.get(), "ssss", "sleep", "Tavrin Kelvane",
                                                       "Telling paired devices that this machine sleeps", "delay"),
                         "inhibit request");
            SdBus::Message reply = bus.call(request, inhibitTimeout);
            int fd = -1;
            SdBus::check(bus.functions().messageRead(reply.get(), "h", &fd), "inhibitor");
            // The reply owns its descriptor: keep a copy of our own.
            inhibitor = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        } catch (const SdBus::SdBusError&) {
            inhibitor = -1;
        }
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

    void releaseNow() {
        if (release) release->run();
        release.reset();
        releaseDue = UINT64_MAX;
    }

    void prepareForSleep(bool sleeping) {
        if (sleeping) {
            releaseNow();
            if (!owner.willSleep_) return;
            auto once = std::make_shared<Once>([fd = std::exchange(inhibitor, -1)] { closeDescriptor(fd); });
            release = once;
            releaseDue = monotonicMicros() + static_cast<std::uint64_t>(fallback.count()) * 1000;
            owner.willSleep_([once] { once->run(); });
        } else {
            releaseNow();
            takeInhibitor();
            if (owner.didWake_) owner.didWake_();
        }
    }

    static int onPrepareForSleep(SdBus::sd_bus_message* m, void* self, SdBus::sd_bus_error*) {
        auto* watch = static_cast<Watch*>(self);
        int sleeping = 0;
        if (watch->bus.functions().messageRead(m, "b", &sleeping) < 0) return 0;
        watch->prepareForSleep(sleeping != 0);
        return 0;
    }
};

SystemSleep::SystemSleep(std::string busAddress, WillSleep willSleep, DidWake didWake)
    : willSleep_(std::move(willSleep)), didWake_(std::move(didWake)) {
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
    std::optional<SdBus::Connection> connection;
    try {
        connection.emplace(busAddress);
    } catch (const SdBus::SdBusError&) {
        return;  // no bus: nothing will ever be announced
    }
    const SdBus::Api& api = connection->functions();
    Watch watch(*this, *connection);
    if (api.matchSignal(connection->handle(), nullptr, login1, login1Path, login1Manager, "PrepareForSleep",
                        &Watch::onPrepareForSleep, &watch) < 0)
        return;
    watch.takeInhibitor();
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

        std::uint64_t due = watch.releaseDue;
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
        if (watch.releaseDue <= monotonicMicros()) watch.releaseNow();
    }
}
