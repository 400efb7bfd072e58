#pragma once
// How quickly the machine reaches the internet: TCP connect times to public DNS
// resolvers, with a short history of the results.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Latency {
    std::optional<double> lastMs;       // latest probe; absent when it failed
    std::vector<double> samples;        // successful probes, oldest first, at most `keep`
    std::int64_t failures = 0;          // failed probes in a row since the last success
    std::int64_t attempts = 0;          // every result ever added
    Date date{};                        // time of the latest result

    // The primary probe target and three fallbacks, each a resolver of its own operator
    // that accepts TCP connections on port 443.
    static constexpr const char* host = "1.1.1.1";
    static constexpr std::array<const char*, 3> fallbacks{"8.8.8.8", "9.9.9.9", "208.67.222.222"};
    static constexpr std::size_t keep = 40;
    // `host` followed by `fallbacks`.
    static std::vector<std::string> hosts();

    // Records one result: a connect time in milliseconds, or nothing for a failure.
    void add(std::optional<double> ms, Date at);

    std::optional<double> averageMs() const;
    // Mean absolute difference between consecutive samples; absent with fewer than two.
    std::optional<double> jitterMs() const;

    // Connect time to the IPv4 literal `host` on `port`, or nothing (see TcpProbe).
    static std::optional<double> connect(const std::string& host, std::uint16_t port, double timeout,
                                         const std::optional<std::string>& interface = std::nullopt);
    // The first host alone, then the others in parallel: the time of the first to
    // answer, or nothing. Waits at most about twice `timeout` plus half a second.
    static std::optional<double> race(const std::vector<std::string>& hosts, const std::optional<std::string>& interface,
                                      double timeout, std::uint16_t port = 443);
    // `race` over `hosts()` on port 443 without an interface.
    static std::optional<double> probe(double timeout);

    friend bool operator==(const Latency&, const Latency&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("lastMs", self.lastMs)("samples", self.samples)("failures", self.failures)("attempts", self.attempts)(
            "date", self.date);
    }
};
