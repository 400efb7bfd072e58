#include "Platform/CaughtSignal.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

struct CaughtSignal::Source::Watch {
    int signal = 0;
    WorkQueue queue;
    std::function<void(CaughtSignal::Sender)> callback;
    std::atomic<bool> cancelled{false};
};

namespace CaughtSignal {

namespace {

// The write end of the relay's pipe, read by the signal handler; -1 until the relay
// exists. The handler can reach nothing but a process-wide value.
std::atomic<int> relayPipe{-1};

void nothing(int, siginfo_t*, void*) {}

// Tells the relay which signal arrived and who sent it, as two bytes in one write, which
// a pipe keeps whole. Only async-signal-safe calls; errno is kept. A full pipe loses the
// delivery, which only merges deliveries the relay will see anyway.
void relay(int signal, siginfo_t* info, void*) {
    int saved = errno;
    int fd = relayPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        bool byProcess = info == nullptr || info->si_code <= 0;
        unsigned char bytes[2] = {static_cast<unsigned char>(signal), static_cast<unsigned char>(byProcess ? 0 : 1)};
        (void)!::write(fd, bytes, sizeof bytes);
    }
    errno = saved;
}

void install(int signal, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    if (::sigaction(signal, &action, nullptr) != 0)
        throw CaughtSignalError("signal " + std::to_string(signal) + " cannot be caught");
}

// Reads the signal numbers the handler writes and hands a call to every watch of that
// signal. It lives as long as the process: the handler may fire at any moment.
class Relay {
public:
    // Made once and never destroyed: its thread may still run while the process exits.
    static Relay& shared() {
        static Relay* relay = new Relay;
        return *relay;
    }

    void add(const std::shared_ptr<Source::Watch>& watch) {
        std::lock_guard lock(mutex_);
        watches_[watch->signal].push_back(watch);
    }

    void remove(const Source::Watch* watch) {
        std::lock_guard lock(mutex_);
        auto& list = watches_[watch->signal];
        std::erase_if(list, [watch](const std::weak_ptr<Source::Watch>& each) {
            std::shared_ptr<Source::Watch> held = each.lock();
            return !held || held.get() == watch;
        });
    }

private:
    Relay() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw CaughtSignalError("cannot make the signal relay's pipe");
        readEnd_ = fds[0];
        relayPipe.store(fds[1]);
        std::thread([this] { run(); }).detach();
    }

    // Every write is two bytes and every read asks for an even count, so a read never
    // splits a delivery.
    void run() {
        unsigned char bytes[64];
        for (;;) {
            pollfd one{readEnd_, POLLIN, 0};
            if (::poll(&one, 1, -1) < 0) continue;
            ssize_t got = ::read(readEnd_, bytes, sizeof bytes);
            if (got <= 0) continue;
            std::vector<std::pair<std::shared_ptr<Source::Watch>, Sender>> due;
            {
                std::lock_guard lock(mutex_);
                bool seen[256][2] = {};
                for (ssize_t i = 0; i + 1 < got; i += 2) {
                    unsigned char signal = bytes[i], kind = bytes[i + 1] ? 1 : 0;
                    if (seen[signal][kind]) continue;
                    seen[signal][kind] = true;
                    Sender sender = kind ? Sender::kernel : Sender::process;
                    for (const auto& each : watches_[signal])
                        if (std::shared_ptr<Source::Watch> held = each.lock()) due.emplace_back(held, sender);
                }
            }
            for (const auto& [watch, sender] : due) {
                watch->queue([watch = watch, sender = sender] {
                    if (!watch->cancelled.load()) watch->callback(sender);
                });
            }
        }
    }

    int readEnd_ = -1;
    std::mutex mutex_;
    std::map<int, std::vector<std::weak_ptr<Source::Watch>>> watches_;
};

}  // namespace

Source::Source(std::shared_ptr<Watch> watch) : watch_(std::move(watch)) {}

Source::~Source() { cancel(); }

void Source::cancel() {
    if (!watch_ || watch_->cancelled.exchange(true)) return;
    Relay::shared().remove(watch_.get());
}

std::unique_ptr<Source> watch(int signal, WorkQueue queue, std::function<void()> callback) {
    return watchSenders(signal, std::move(queue), [callback = std::move(callback)](Sender) { callback(); });
}

std::unique_ptr<Source> watchSenders(int signal, WorkQueue queue, std::function<void(Sender)> callback) {
    auto watch = std::make_shared<Source::Watch>();
    watch->signal = signal;
    watch->queue = std::move(queue);
    watch->callback = std::move(callback);
    Relay::shared().add(watch);
    try {
        install(signal, relay);
    } catch (...) {
        Relay::shared().remove(watch.get());
        throw;
    }
    return std::make_unique<Source>(watch);
}

void catchQuietly(int signal) { install(signal, nothing); }

}  // namespace CaughtSignal
