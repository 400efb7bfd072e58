#include "VantorCore/Readings/Latency.hpp"

#include "Platform/TcpProbe.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Shared by the parallel connects of one race; lives until the caller has read the
// result and the last connect has reported.
struct Race {
    std::mutex lock;
    std::condition_variable done;
    bool signalled = false;
    std::optional<double> first;
    std::size_t left = 0;
};

// One connect has finished: the first success, or the last failure, wakes the caller.
void report(Race& race, std::optional<double> ms) {
    std::lock_guard guard(race.lock);
    --race.left;
    if (race.first) return;
    if (ms) race.first = ms;
    if ((ms || race.left == 0) && !race.signalled) {
        race.signalled = true;
        race.done.notify_one();
    }
}

}  // namespace

std::vector<std::string> Latency::hosts() {
    std::vector<std::string> all{host};
    all.insert(all.end(), fallbacks.begin(), fallbacks.end());
    return all;
}

void Latency::add(std::optional<double> ms, Date at) {
    lastMs = ms;
    date = at;
    ++attempts;
    if (!ms) {
        ++failures;
        return;
    }
    failures = 0;
    samples.push_back(*ms);
    if (samples.size() > keep) samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(keep));
}

std::optional<double> Latency::averageMs() const {
    if (samples.empty()) return std::nullopt;
    double sum = 0;
    for (double s : samples) sum += s;
    return sum / static_cast<double>(samples.size());
}

std::optional<double> Latency::jitterMs() const {
    if (samples.size() < 2) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) sum += std::fabs(samples[i] - samples[i - 1]);
    return sum / static_cast<double>(samples.size() - 1);
}

std::optional<double> Latency::connect(const std::string& host, std::uint16_t port, double timeout,
                                       const std::optional<std::string>& interface) {
    return TcpProbe::connectMilliseconds(host, port, timeout, interface);
}

std::optional<double> Latency::race(const std::vector<std::string>& hosts, const std::optional<std::string>& interface,
                                    double timeout, std::uint16_t port) {
    if (hosts.empty()) return std::nullopt;
    if (auto ms = connect(hosts.front(), port, timeout, interface)) return ms;
    if (hosts.size() == 1) return std::nullopt;

    auto race = std::make_shared<Race>();
    race->left = hosts.size() - 1;
    for (std::size_t i = 1; i < hosts.size(); ++i) {
        // Each connect runs on a thread of its own, which ends by itself once its connect
        // has finished (within `timeout`); the race object outlives the caller's wait.
        try {
            std::thread([race, host = hosts[i], interface, timeout, port] {
                report(*race, connect(host, port, timeout, interface));
            }).detach();
        } catch (const std::system_error&) {
            report(*race, std::nullopt);  // no thread to connect on: that host failed
        }
    }

    std::unique_lock guard(race->lock);
    // An invalid time-out fails every connect at once, so the wait ends with them.
    double wait = std::isfinite(timeout) && timeout > 0 && timeout < 2147483.0 ? timeout + 0.5 : 0.5;
    race->done.wait_for(guard, std::chrono::duration<double>(wait), [&] { return race->signalled; });
    return race->first;
}

std::optional<double> Latency::probe(double timeout) { return race(hosts(), std::nullopt, timeout); }
