/*
 * Averages a meter, picks a bucket's meter by measure and merges buckets. The recorder and the
 * hourly compaction both reach the meters through meter().
 */
#include "VantorCore/Power/PowerBucket.hpp"

#include <algorithm>

std::optional<double> PowerBucket::Meter::averageW() const {
    if (seconds <= 0) return std::nullopt;
    return wh * 3600 / seconds;
}

const std::optional<PowerBucket::Meter>& PowerBucket::meter(PowerMeasure measure) const {
    switch (measure) {
    case PowerMeasure::ups: return ups;
    case PowerMeasure::mac: return mac;
    case PowerMeasure::charger: return charger;
    }
    return ups;
}

std::optional<PowerBucket::Meter>& PowerBucket::meter(PowerMeasure measure) {
    // Dropping const is allowed because this object itself is not const here.
    return const_cast<std::optional<Meter>&>(static_cast<const PowerBucket&>(*this).meter(measure));
}

void PowerBucket::add(const PowerBucket& other) {
    covered += other.covered;
    for (PowerMeasure m : allPowerMeasures) {
        const std::optional<Meter>& theirs = other.meter(m);
        if (!theirs) continue;
        // Starts a zero meter on first use and otherwise puts the present totals back, so a
        // measure absent from both buckets stays absent instead of reading as 0 W.
        Meter& mine = meter(m).emplace(meter(m).value_or(Meter{}));
        mine.wh += theirs->wh;
        mine.seconds += theirs->seconds;
        mine.maxW = std::max(mine.maxW, theirs->maxW);
    }
    if (other.onBattery) onBattery = onBattery.value_or(0) + *other.onBattery;
    if (other.upsEstimated == true) upsEstimated = true;
}
