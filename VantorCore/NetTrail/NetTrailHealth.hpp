#pragma once
// The network-trail collector's health record, nettrail/health.json: whether it runs,
// whether it can name addresses and attribute connections, and what went wrong. The
// collector is its only writer; readers reduce it to one state with overall().

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NetTrailHealth {
    enum class State { starting, ok, learning, degraded, unavailable, off };

    // A record last written longer ago than this no longer describes a working collector.
    static constexpr double staleAfter = 180;

    State collector = State::starting;
    State names = State::starting;
    State attribution = State::starting;
    std::vector<std::string> detail;  // short English notes, in the order added
    std::string macBuild;             // the kernel release the collector ran on
    std::int64_t privcheck = -1;
    std::optional<Date> lastSelfTest;
    std::optional<bool> selfTestOK;
    std::optional<double> namedShare;
    std::optional<double> hashedShare;
    std::optional<double> coverage;
    Date updated = Clock::now();
    std::optional<Date> stoppedFromOutside;  // reserved: coded, set and read by nothing

    friend bool operator==(const NetTrailHealth&, const NetTrailHealth&) = default;

    // Sets `attribution` from the attribution's counters, as the collector does each time
    // it publishes: from 50 counted lookups on, degraded when more than 5 % of them found
    // their own process unreadable, else ok; before that it follows `collector` from
    // starting to ok and otherwise stays as it is.
    void takeAttribution(std::int64_t asked, std::int64_t unknownChain);

    // The one state that describes the collector at `now`; never `learning`.
    State overall(Date now = Clock::now()) const;

    // nettrail/health.json of the data directory (or of `dataDirectory`); nothing when it
    // is missing, unreadable or does not decode.
    static std::optional<NetTrailHealth> load();
    static std::optional<NetTrailHealth> load(const std::filesystem::path& dataDirectory);

    // The running system's build: the kernel release (/proc/sys/kernel/osrelease);
    // empty when it cannot be read.
    static std::string currentMacBuild(const std::filesystem::path& procRoot = "/proc");

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("collector", self.collector)("names", self.names)("attribution", self.attribution)("detail", self.detail)(
            "macBuild", self.macBuild)("privcheck", self.privcheck)("lastSelfTest", self.lastSelfTest)(
            "selfTestOK", self.selfTestOK)("namedShare", self.namedShare)("hashedShare", self.hashedShare)(
            "coverage", self.coverage)("updated", self.updated)("stoppedFromOutside", self.stoppedFromOutside);
    }
};

std::string_view rawValue(NetTrailHealth::State state);
std::optional<NetTrailHealth::State> netTrailHealthState(std::string_view text);
void jsonEncode(Json::Writer& w, const NetTrailHealth::State& state);
void jsonDecode(const Json::Value& v, NetTrailHealth::State& state);
