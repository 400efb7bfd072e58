#pragma once
// One time bucket of the power history: how long it was sampled and what each measure
// gave during it.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Power/PowerMeasure.hpp"

#include <cstdint>
#include <optional>

struct PowerBucket {
    struct Meter {
        double wh = 0;       // watt-hours measured
        double seconds = 0;  // seconds this measure had a reading
        double maxW = 0;     // highest watts seen

        // wh × 3600 ÷ seconds; nothing without measured seconds.
        std::optional<double> averageW() const;

        friend bool operator==(const Meter&, const Meter&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("wh", self.wh)("seconds", self.seconds)("maxW", self.maxW);
        }
    };

    Date start{};              // a whole multiple of `length` seconds since 1970
    std::int64_t length = 300; // 300 for fine buckets, 3600 after compaction
    double covered = 0;        // sampled seconds that fell into the bucket
    std::optional<Meter> ups;
    std::optional<Meter> mac;
    std::optional<Meter> charger;
    std::optional<double> onBattery;   // sampled seconds on UPS battery
    std::optional<bool> upsEstimated;  // some UPS watts were estimated; never written false

    PowerBucket() = default;
    // An empty bucket: nothing covered, no meters.
    PowerBucket(Date start, std::int64_t length) : start(start), length(length) {}

    const std::optional<Meter>& meter(PowerMeasure measure) const;
    std::optional<Meter>& meter(PowerMeasure measure);

    // Merges `other` into this bucket: covered time, meters, battery time and the
    // estimate mark add up; maxima take the larger.
    void add(const PowerBucket& other);

    friend bool operator==(const PowerBucket&, const PowerBucket&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("start", self.start)("length", self.length)("covered", self.covered)("ups", self.ups)("mac", self.mac)(
            "charger", self.charger)("onBattery", self.onBattery)("upsEstimated", self.upsEstimated);
    }
};
