#pragma once
// A machine's power history as a paired device asks for it and reads it.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <map>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

// Ask a machine for its power history of a period.
struct RemotePowerQuery {
    Date from{};           // inclusive
    Date to{};             // exclusive
    double step = 0;       // bar length in seconds; the machine may widen it
    std::string timeZone;  // days are cut at this zone's midnights; an unknown one means the machine's own
    static constexpr std::string_view op = "vantor.power.history";

    friend bool operator==(const RemotePowerQuery& a, const RemotePowerQuery& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("from", self.from)("to", self.to)("step", self.step)("timeZone", self.timeZone);
    }
};

// One measure over the whole period.
struct RemotePowerTotal {
    std::string measure;  // "ups", "mac" or "charger"
    double kwh = 0;
    double seconds = 0;  // sampled
    std::optional<double> averageW;
    double maxW = 0;
    bool estimated = false;  // some UPS figures were estimated

    friend bool operator==(const RemotePowerTotal& a, const RemotePowerTotal& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("measure", self.measure)("kwh", self.kwh)("seconds", self.seconds)("averageW", self.averageW)(
            "maxW", self.maxW)("estimated", self.estimated);
    }
};

// One bar of the power chart.
struct RemotePowerBar {
    Date start{};
    double length = 0;           // seconds to the next bar's start, or to the end
    std::map<std::string, double> wh;  // watt-hours by measure, for the measures sampled in the bar
    double coverage = 0;         // share of the bar's elapsed part the main measure covers

    friend bool operator==(const RemotePowerBar& a, const RemotePowerBar& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("start", self.start)("length", self.length)("wh", self.wh)("coverage", self.coverage);
    }
};

// One power outage seen through a UPS.
struct RemotePowerOutage {
    Date start{};
    std::optional<Date> end;  // absent while it lasts
    std::string ups;
    std::int64_t startPercent = 0;
    std::int64_t lowest = 0;
    std::optional<std::int64_t> endPercent;
    Date lastSeen{};
    std::optional<Date> offFrom;  // the machine was off or not recording from here

    friend bool operator==(const RemotePowerOutage& a, const RemotePowerOutage& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("start", self.start)("end", self.end)("ups", self.ups)("startPercent", self.startPercent)(
            "lowest", self.lowest)("endPercent", self.endPercent)("lastSeen", self.lastSeen)("offFrom", self.offFrom);
    }
};

// A machine's power history of a period.
struct RemotePowerHistory {
    Date from{};
    Date to{};
    std::vector<RemotePowerTotal> totals;    // in the order "ups", "mac", "charger"
    std::vector<RemotePowerBar> bars;        // oldest first
    double covered = 0;                      // seconds with samples
    double elapsed = 0;                      // seconds of the period passed
    std::vector<RemotePowerOutage> outages;  // newest start first
    using Total = RemotePowerTotal;
    using Bar = RemotePowerBar;
    using Outage = RemotePowerOutage;

    // The first total with sampled time, trying "ups", "charger", "mac".
    std::optional<Total> main() const;
    // The main total, then the others in their order; the totals as they are without one.
    std::vector<Total> mainFirst() const;
    // covered ÷ elapsed, at most 1; 0 when nothing has elapsed.
    double coverage() const;
    // The total's average power over the whole period, in kWh; nothing without an average,
    // before anything elapsed, or with too few samples (PowerEstimate::hasEnough).
    std::optional<double> estimateKWh(const Total& total) const;

    friend bool operator==(const RemotePowerHistory& a, const RemotePowerHistory& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("from", self.from)("to", self.to)("totals", self.totals)("bars", self.bars)("covered", self.covered)(
            "elapsed", self.elapsed)("outages", self.outages);
    }
};

namespace PowerEstimate {

// Enough samples to project over a period: a quarter of its span, at most 6 hours, and
// some time elapsed.
bool hasEnough(double measured, double elapsed, double span);

}  // namespace PowerEstimate
