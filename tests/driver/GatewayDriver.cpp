// One remote gateway for tests, on a session host that already runs. Not installed. Events go
// to standard output as JSON lines ({"event":…}).
//
//   gateway-driver SOCKET [--listen ADDRESS[:PORT]] [--screen-port PORT] [--registry DIR]
//                         [--relay URL] [--clock manual] [--folder DIR]
//       SOCKET: the session host's socket the links connect to. --screen-port: the local
//       screen-sharing server's port (default 5900). --listen: the listener's
//       numeric address (IPv6 in brackets: "[::1]:0"; default "::", port 0); --registry: services
//       announced in a folder of entries (else Avahi); --relay: the relay's base (else none is
//       used); --clock manual: steps and timers run only on "advance" lines; --folder: the
//       remote folder (else the default one).
//       Prints "listening" (port) whenever the listener's port changes and "state" (listening,
//       port, links, pending, relay) on every change. Standard input: "advance SECONDS" (with
//       the manual clock), "next-relay" (seconds to the next relay attempt, or null), "stop".

#include "RemoteDriverLinkLines.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/SystemSleep.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"

#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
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

int usage() {
    std::fprintf(stderr,
                 "usage: gateway-driver SOCKET [--listen ADDRESS[:PORT]] [--screen-port PORT] [--registry DIR] "
                 "[--relay URL] [--clock manual] [--folder DIR]\n");
    return 2;
}

// "ADDRESS", "ADDRESS:PORT" or "[IPV6]:PORT"; nothing when the port does not read.
std::optional<std::pair<std::string, std::uint16_t>> listenAddress(const std::string& text) {
    std::string host = text;
    std::string port;
    if (text.starts_with("[")) {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return std::nullopt;
            port = text.substr(close + 2);
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        host = text.substr(0, text.find(':'));
        port = text.substr(text.find(':') + 1);
    }
    if (port.empty()) return std::make_pair(host, std::uint16_t{0});
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(port, &used);
        if (used != port.size() || value > 65535) return std::nullopt;
        return std::make_pair(host, static_cast<std::uint16_t>(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

nlohmann::json stateJson(const Term::RemoteGateway::State& s) {
    return {{"event", "state"},
            {"listening", s.listening},
            {"port", s.port ? nlohmann::json(*s.port) : nlohmann::json()},
            {"links", s.links},
            {"pending", s.pending},
            {"relay", s.relay}};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0].starts_with("--")) return usage();
    const std::string socket = args[0];
    Term::RemoteGateway::Options o;
    std::optional<std::filesystem::path> registry;
    std::optional<std::string> relay;
    bool manual = false;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--listen") {
            std::optional<std::pair<std::string, std::uint16_t>> address = listenAddress(value);
            if (!address) return usage();
            o.listenHost = address->first;
            o.listenPort = address->second;
        } else if (name == "--screen-port") {
            std::optional<std::pair<std::string, std::uint16_t>> port = listenAddress("x:" + value);
            if (!port) return usage();
            o.screenPort = port->second;
        } else if (name == "--registry") {
            registry = value;
        } else if (name == "--relay") {
            relay = value;
        } else if (name == "--clock" && value == "manual") {
            manual = true;
        } else if (name == "--folder") {
            RemoteIdentity::setFolderOverride(std::filesystem::path(value));
        } else {
            return usage();
        }
    }
    if (relay && !Remote::VantorRelayURL::setBase(*relay)) return usage();
    o.discovery = registry ? Discovery::folder(*registry) : Discovery::avahi(SystemSleep::systemBusAddress());
    ManualClock clock;
    if (manual) {
        o.now = [&clock] { return clock.read(); };
        o.after = [&clock](std::chrono::milliseconds delay, std::function<void()> work) {
            std::lock_guard lock(clock.mutex);
            clock.due.emplace(clock.now + delay, std::move(work));
        };
    }
    std::shared_ptr<Term::RemoteGateway> gateway = Term::RemoteGateway::make(socket, std::move(o));
    gateway->useRelay = relay.has_value();
    std::mutex toldMutex;
    std::optional<std::uint16_t> toldPort;
    gateway->onState = [&](Term::RemoteGateway::State s) {
        std::lock_guard lock(toldMutex);
        if (s.port && s.port != toldPort) emitLine({{"event", "listening"}, {"port", *s.port}});
        toldPort = s.port;
        emitLine(stateJson(s));
    };
    gateway->start();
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
    }
    gateway->stop();
    return 0;
}
