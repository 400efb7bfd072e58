// One notch gateway for tests (`notch`), on 127.0.0.1, not giving way.

#include "RemoteDriverLink.hpp"
#include "RemoteDriverLinkLines.hpp"

#include "LinkCore/NotchGateway.hpp"
#include "Platform/SystemSleep.hpp"

#include <cstdio>
#include <map>
#include <sstream>

namespace {

// A clock moved by "advance" lines; work falls due as it passes.
struct ManualClock {
    std::mutex mutex;
    Date now = Clock::fromSecondsSince1970(1'800'000'000);
    std::multimap<Date, std::function<void()>> due;

    void runUntil(Date until, const std::function<void()>& settle) {
        for (;;) {
            std::unique_lock lock(mutex);
            auto first = due.begin();
            if (first == due.end() || first->first > until) {
                now = until;
                return;
            }
            now = first->first;
            std::function<void()> work = std::move(first->second);
            due.erase(first);
            lock.unlock();
            work();
            settle();
        }
    }
    Date read() {
        std::lock_guard lock(mutex);
        return now;
    }
};

nlohmann::json stateJson(const NotchGateway::State& s) {
    return {{"event", "state"}, {"on", s.on},         {"yielding", s.yielding},
            {"listening", s.listening}, {"relay", s.relay}, {"links", s.links}};
}

}  // namespace

int notchCommand(const std::vector<std::string>& args, const LinkDriverOptions& options) {
    const bool manual = args.size() == 2 && args[1] == "--manual-clock";
    if (args.size() > 2 || (args.size() == 2 && !manual)) {
        std::fprintf(stderr, "remote-driver: notch [--manual-clock]\n");
        return 2;
    }
    ManualClock clock;
    NotchGateway::Options o;
    o.discovery = options.registry ? Discovery::folder(*options.registry)
                                   : Discovery::avahi(SystemSleep::systemBusAddress());
    o.listenHost = "127.0.0.1";
    o.caFile = options.ca;
    o.transport = PushNotifier::httpTransport(options.ca.empty() ? std::nullopt : std::optional(options.ca));
    if (manual) {
        o.now = [&clock] { return clock.read(); };
        o.after = [&clock](std::chrono::milliseconds delay, std::function<void()> work) {
            std::lock_guard lock(clock.mutex);
            clock.due.emplace(clock.now + delay, std::move(work));
        };
    }
    std::shared_ptr<NotchGateway> gateway = NotchGateway::make(std::move(o));
    gateway->yields = [] { return false; };
    std::optional<std::uint16_t> told;
    gateway->onState = [&](NotchGateway::State s) { emitLine(stateJson(s)); };
    gateway->start();
    auto tellPort = [&] {
        std::optional<std::uint16_t> port = gateway->boundPort();
        if (port && port != told) emitLine({{"event", "listening"}, {"port", *port}});
        told = port;
    };
    tellPort();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "advance" && manual) {
            double seconds = 0;
            in >> seconds;
            const Date start = clock.read();
            clock.runUntil(start + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)),
                           [&] { gateway->state(); });
            gateway->state();
            emitLine({{"event", "clock"}, {"seconds", Clock::secondsSince1970(clock.read()) - 1'800'000'000}});
        } else if (word == "next-relay") {
            std::optional<Date> at = gateway->nextRelayAttempt();
            const Date now = manual ? clock.read() : Clock::now();
            emitLine({{"event", "next-relay"},
                      {"seconds", at ? nlohmann::json(Clock::secondsBetween(now, *at)) : nlohmann::json()}});
        } else if (word == "stop") {
            break;
        }
        tellPort();
    }
    gateway->stop();
    return 0;
}
