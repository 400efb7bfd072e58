/*
 * Turns power ticks into outages and 5-minute buckets in memory and writes them to disk. record()
 * first lets track() open, extend or close an outage, then hands a plausible interval to
 * addInterval(), which marks its day dirty. save() writes changed outages, then dirty days, drops
 * days no longer needed from memory and now and then starts compaction. The dirty flags link the
 * two halves: they are cleared after a successful write, so failed writes are repeated. Calls must
 * come one at a time, as nothing here locks.
 */
#include "VantorCore/Power/PowerHistory.hpp"

#include "VantorCore/Power/PowerDayKey.hpp"
#include "VantorCore/Power/PowerListFile.hpp"

#include <algorithm>
#include <cmath>

namespace powerHistoryFile {
namespace {

constexpr double newOutageAfter = 86'400;  // an on-battery reading this long after lastSeen starts anew
constexpr double seenEvery = 30;           // an open outage's lastSeen reaches the file about this often
constexpr double clockSlack = 5;           // wall clock and uptime may differ this much per interval
constexpr double compactEvery = 21'600;

// Watts that are not a number count as no reading.
std::optional<double> finite(std::optional<double> watts) {
    if (watts && !std::isfinite(*watts)) return std::nullopt;
    return watts;
}

PowerOutage opened(const PowerReading& ups, Date wall) {
    PowerOutage o;
    o.start = wall;
    o.lastSeen = wall;
    o.ups = ups.name;
    o.startPercent = ups.percent;
    o.lowest = ups.percent;
    return o;
}

}  // namespace
}  // namespace powerHistoryFile

using namespace powerHistoryFile;

PowerHistory::PowerHistory(Path directory)
    : directory_(std::move(directory)),
      seenSaved_(Clock::distantPast()),
      lastSave_(Clock::distantPast()),
      lastCompaction_(Clock::distantPast()) {
    // An unreadable list must not be overwritten with an empty one, so outages stay in memory
    // until saveOutages() can read the file.
    if (std::optional<std::vector<PowerOutage>> list = PowerListFile::load<PowerOutage>(outageFile(directory_), Clock::now()))
        outages_ = std::move(*list);
    else
        outagesBlocked_ = true;
}

void PowerHistory::track(const std::optional<PowerReading>& ups, Date wall) {
    if (!ups || ups->kind == PowerReading::Kind::battery) return;
    // Searching from the back finds the latest outage without an end, which may come from the file
    // and so from an earlier run.
    auto open = std::find_if(outages_.rbegin(), outages_.rend(), [](const PowerOutage& o) { return !o.end; });
    if (ups->onBattery) {
        if (open == outages_.rend()) {
            outages_.push_back(opened(*ups, wall));
            outagesDirty_ = true;
        } else if (Clock::secondsBetween(open->lastSeen, wall) > newOutageAfter) {
            // Two failures more than a day apart are not joined: last seen Monday 10:00 and on
            // battery again Wednesday 10:00 closes the first at Monday 10:00 and opens a second.
            open->end = open->lastSeen;
            outages_.push_back(opened(*ups, wall));
            outagesDirty_ = true;
        } else {
            if (ups->percent < open->lowest) {
                open->lowest = ups->percent;
                outagesDirty_ = true;
            }
            open->lastSeen = wall;
            seenDirty_ = true;
            // A changed lastSeen alone does not cause a write on each tick, just once 30 seconds
            // have passed since the last one. The absolute value also covers a clock that was set
            // back.
            if (std::abs(Clock::secondsBetween(seenSaved_, wall)) >= seenEvery) outagesDirty_ = true;
        }
    } else if (open != outages_.rend()) {
        open->end = wall;
        open->endPercent = ups->percent;
        // A long silence before mains returned means nobody was recording: last seen 12:00 and
        // back at 12:05 is 300 seconds, so offFrom becomes 12:00.
        if (Clock::secondsBetween(open->lastSeen, wall) > offAfter) open->offFrom = open->lastSeen;
        outagesDirty_ = true;
    }
}

void PowerHistory::record(const PowerSample& given, const std::optional<PowerReading>& ups, Date wall, double uptime) {
    PowerSample sample = given;
    sample.ups = finite(sample.ups);
    sample.mac = finite(sample.mac);
    sample.charger = finite(sample.charger);
    track(ups, wall);
    // Time on battery counts even if the sample is empty.
    if (last_ && (!sample.isEmpty() || sample.onUPSBattery)) {
        const double step = Clock::secondsBetween(last_->wall, wall);
        // Comparing with uptime catches a changed clock: set 20 seconds ahead between ticks 5
        // seconds apart, it gives a step of 25 against 5 of uptime, and the interval is dropped.
        if (step > 0 && step <= maxStep && std::abs(step - (uptime - last_->uptime)) < clockSlack)
            addInterval(sample, last_->wall, step);
    }
    // Moves on even when the interval was refused, so the next one is measured from this tick and
    // not across the gap.
    last_ = Last{wall, uptime};
}

void PowerHistory::addInterval(const PowerSample& sample, Date from, double step) {
    // An interval is never split: from 280 to 310 the middle is 295, so all 30 seconds go to the
    // bucket at 0.
    const double middle = Clock::secondsSince1970(from) + step / 2;
    const Date start = Clock::fromSecondsSince1970(std::floor(middle / bucket) * bucket);
    const std::string key = PowerDayKey::of(start);
    auto loaded = days_.find(key);
    if (loaded == days_.end()) {
        // The day's file is later replaced whole, so its earlier buckets have to be loaded before
        // anything is added.
        std::optional<std::vector<PowerBucket>> list = PowerListFile::load<PowerBucket>(dayFile(directory_, key), Clock::now());
        if (!list) return;  // the day's file cannot be read: the interval is lost
        loaded = days_.emplace(key, std::move(*list)).first;
    }
    std::vector<PowerBucket>& day = loaded->second;
    auto found = std::find_if(day.begin(), day.end(), [&](const PowerBucket& b) { return b.start == start; });
    const bool fresh = found == day.end();
    PowerBucket b = fresh ? PowerBucket(start, static_cast<std::int64_t>(bucket)) : *found;

    b.covered += step;
    for (PowerMeasure m : allPowerMeasures) {
        const std::optional<double>& watts = m == PowerMeasure::ups ? sample.ups : m == PowerMeasure::mac ? sample.mac : sample.charger;
        if (!watts) continue;
        PowerBucket::Meter& meter = b.meter(m).emplace(b.meter(m).value_or(PowerBucket::Meter{}));
        // 60 W over 30 seconds adds 0.5 Wh. Seconds are counted per measure, so a missing reading
        // does not pull the average down.
        meter.wh += *watts * step / 3600;
        meter.seconds += step;
        meter.maxW = std::max(meter.maxW, *watts);
    }
    if (sample.ups && sample.upsEstimated) b.upsEstimated = true;
    if (sample.onUPSBattery) b.onBattery = b.onBattery.value_or(0) + step;

    if (fresh) {
        day.push_back(std::move(b));
        // A new bucket normally belongs last; sorting matters when the clock was set back.
        std::stable_sort(day.begin(), day.end(), [](const PowerBucket& x, const PowerBucket& y) { return x.start < y.start; });
    } else {
        *found = std::move(b);
    }
    dirty_.insert(key);
}

void PowerHistory::saveOutages(Date now) {
    if (outagesBlocked_) {
        // Once the file reads again, its outages are joined with those gathered meanwhile. Where
        // both have the same start, the one in memory wins.
        if (std::optional<std::vector<PowerOutage>> file = PowerListFile::load<PowerOutage>(outageFile(directory_), now)) {
            std::vector<PowerOutage> merged;
            for (const PowerOutage& o : *file) {
                const bool known = std::any_of(outages_.begin(), outages_.end(), [&](const PowerOutage& m) { return m.start == o.start; });
                if (!known) merged.push_back(o);
            }
            merged.insert(merged.end(), outages_.begin(), outages_.end());
            std::stable_sort(merged.begin(), merged.end(), [](const PowerOutage& a, const PowerOutage& b) { return a.start < b.start; });
            outages_ = std::move(merged);
            outagesBlocked_ = false;
        }
    }
    const double oldest = Clock::secondsSince1970(now) - longest;
    // Outages older than the retention go even while writing is blocked, so the list in memory
    // stays bounded. An open one is judged by lastSeen.
    std::erase_if(outages_, [&](const PowerOutage& o) { return Clock::secondsSince1970(o.end.value_or(o.lastSeen)) < oldest; });
    if (outagesBlocked_) return;
    if (PowerListFile::write(outages_, outageFile(directory_))) {
        outagesDirty_ = false;
        seenDirty_ = false;
        seenSaved_ = now;
    }
}

void PowerHistory::save(Date now, double every, bool force) {
    // Outages come before the time check below, so a change to them does not wait for the next
    // bucket write. A mere new lastSeen is written here just with force.
    if (outagesDirty_ || (force && seenDirty_)) saveOutages(now);
    // If the clock was set back before the last save, the days are written at once instead of
    // waiting for it to catch up.
    if (!force && now >= lastSave_ && Clock::secondsBetween(lastSave_, now) < every) return;
    lastSave_ = now;

    for (auto key = dirty_.begin(); key != dirty_.end();) {
        auto day = days_.find(*key);
        const bool written = PowerListFile::write(day == days_.end() ? std::vector<PowerBucket>{} : day->second, dayFile(directory_, *key));
        // A day that could not be written stays dirty for the next save.
        key = written ? dirty_.erase(key) : std::next(key);
    }

    const std::string today = PowerDayKey::of(now);
    // Yesterday stays loaded because a tick shortly after midnight can have its middle before it.
    const std::string yesterday = PowerDayKey::of(now - std::chrono::seconds(86'400));
    // Dirty days must stay too, as memory holds the only copy of their new buckets.
    std::erase_if(days_, [&](const auto& entry) {
        return entry.first != today && entry.first != yesterday && !dirty_.contains(entry.first);
    });

    if (now < lastCompaction_ || Clock::secondsBetween(lastCompaction_, now) > compactEvery) {
        lastCompaction_ = now;
        compact(now);
    }
}
