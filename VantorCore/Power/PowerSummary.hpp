#pragma once
// The power history of one period as the power views show it: bars of energy per step,
// totals per measure, how much of the period was measured, and its outages.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Power/PowerBucket.hpp"
#include "VantorCore/Power/PowerMeasure.hpp"
#include "VantorCore/Power/PowerOutage.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

struct PowerSummary {
    struct Total {
        PowerMeasure measure = PowerMeasure::ups;
        double kwh = 0;
        double seconds = 0;
        std::optional<double> averageW;
        double maxW = 0;
        bool estimated = false;  // ups only: some UPS watts were estimated

        friend bool operator==(const Total&, const Total&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("measure", self.measure)("kwh", self.kwh)("seconds", self.seconds)("averageW", self.averageW)(
                "maxW", self.maxW)("estimated", self.estimated);
        }
    };

    struct Bar {
        Date start{};
        double length = 0;                   // seconds to the next bar's start, the last to `to`
        std::map<PowerMeasure, double> wh;   // only measures with data in the bar
        double coverage = 0;                 // share of the bar's passed time the main measure covered

        friend bool operator==(const Bar&, const Bar&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("start", self.start)("length", self.length)("wh", self.wh)("coverage", self.coverage);
        }
    };

    Date from{};
    Date to{};
    std::vector<Total> totals;  // ups, mac, charger: those with measured seconds
    std::vector<Bar> bars;
    double covered = 0;         // sum of the buckets' covered seconds
    double elapsed = 0;         // passed part of the period
    std::vector<PowerOutage> outages;  // newest start first

    // The first total with seconds, trying ups, then charger, then mac.
    std::optional<Total> main() const;
    // main first, the others in their order; totals as they are without a main.
    std::vector<Total> mainFirst() const;
    // covered ÷ elapsed, at most 1; 0 before anything elapsed.
    double coverage() const;
    // The whole period's energy at the total's average power, in kWh, when enough of it
    // was measured: a quarter of the period, or 6 hours when that is less.
    std::optional<double> estimateKWh(const Total& total) const;

    // Reads the saved history of from…to (at most 1825 days before `to`) in bars of
    // `step` seconds, widened to at least 300 s and to whole weeks beyond 100 bars; days
    // are cut in `timeZone` (an ICU identifier; nothing: this machine's zone). Missing or
    // unreadable files count as no data.
    static PowerSummary read(Date from, Date to, double step, const std::optional<std::string>& timeZone, Date now,
                             const std::filesystem::path& directory);
    // The arithmetic of a summary on given buckets and outages; touches no file.
    static PowerSummary make(const std::vector<PowerBucket>& buckets, const std::vector<PowerOutage>& outages, Date from,
                             Date to, Date now, double step, const icu::Calendar& calendar);

    friend bool operator==(const PowerSummary&, const PowerSummary&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("from", self.from)("to", self.to)("totals", self.totals)("bars", self.bars)("covered", self.covered)(
            "elapsed", self.elapsed)("outages", self.outages);
    }
};
