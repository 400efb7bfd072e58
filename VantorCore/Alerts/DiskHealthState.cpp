/*
 * Remembers the level, counters and wear step of each disk and decides which changes are worth an
 * event. Each verdict is compared with the saved record, which is then brought up to date. A worse
 * level is taken over at once, a better one only after the improvement has lasted for betterAfter.
 * Updating changes memory only; the record outlives the process only through save and load.
 */
#include "VantorCore/Alerts/DiskHealthState.hpp"

#include "VantorCore/Json/JsonWriter.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

void jsonEncode(Json::Writer& w, const DiskLevel& level) { w.text(rawValue(level)); }

void jsonDecode(const Json::Value& v, DiskLevel& level) {
    std::optional<DiskLevel> parsed = diskLevelFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown disk level");
    level = *parsed;
}

namespace {

std::map<std::string, std::uint64_t> rawCounts(const DiskVerdict& verdict) {
    std::map<std::string, std::uint64_t> counts;
    for (const auto& [counter, value] : verdict.counts) counts[std::string(rawValue(counter))] = value;
    return counts;
}

// Adds the keys `saved` lacks; for a key in both keeps what `pick` chooses.
template <class Pick>
void merge(std::map<std::string, std::uint64_t>& saved, const std::map<std::string, std::uint64_t>& fresh, Pick pick) {
    for (const auto& [key, value] : fresh) {
        auto [at, added] = saved.try_emplace(key, value);
        if (!added) at->second = pick(at->second, value);
    }
}

std::uint64_t keepSaved(std::uint64_t saved, std::uint64_t) { return saved; }
std::uint64_t larger(std::uint64_t a, std::uint64_t b) { return std::max(a, b); }
std::uint64_t smaller(std::uint64_t a, std::uint64_t b) { return std::min(a, b); }

std::vector<DiskHealthEvent::Change> grownCounters(const DiskVerdict& verdict, const DiskHealthState::Disk& old) {
    std::vector<DiskHealthEvent::Change> grown;
    for (DiskVerdict::Counter counter : DiskVerdict::allCounters) {
        auto fresh = verdict.counts.find(counter);
        auto saved = old.counts.find(std::string(rawValue(counter)));
        // A counter missing on either side is not growth; a newly seen one becomes the baseline
        // when the counts are merged.
        if (fresh == verdict.counts.end() || saved == old.counts.end()) continue;
        if (saved->second < fresh->second) grown.push_back({counter, saved->second, fresh->second});
    }
    return grown;
}

}  // namespace

DiskHealthState DiskHealthState::load(std::string_view name) { return load(VantorStore::directory() / name); }

DiskHealthState DiskHealthState::load(const std::filesystem::path& file) {
    // When no document can be had, the state starts empty and each disk is then treated as seen
    // for the first time.
    return VantorStore::readDocument<DiskHealthState>(file).value_or(DiskHealthState{});
}

void DiskHealthState::save(std::string_view name) const { save(VantorStore::directory() / name); }

void DiskHealthState::save(const std::filesystem::path& file) const { writeJSON(*this, file); }

std::vector<DiskHealthEvent> DiskHealthState::update(const std::vector<DiskVerdict>& verdicts, Date now) {
    std::vector<DiskHealthEvent> events;
    for (const DiskVerdict& verdict : verdicts) {
        // A verdict without a steady level leaves the record as it is, including a recovery in
        // progress.
        if (!verdict.steady) continue;
        const DiskLevel steady = *verdict.steady;
        const std::map<std::string, std::uint64_t> newCounts = rawCounts(verdict);
        const std::int64_t step = verdict.wearStep();

        auto saved = disks.find(verdict.id);
        if (saved == disks.end()) {
            Disk disk{steady, newCounts, step, std::nullopt, std::nullopt};
            // A disk first seen in a bad state is told at once, without counter changes. One that
            // is ok only sets the baseline, even if its wear step is above 0.
            if (steady != DiskLevel::ok) {
                disk.told = now;
                events.push_back({verdict, {}, step > 0 ? std::optional<std::int64_t>(step) : std::nullopt});
            }
            disks.emplace(verdict.id, std::move(disk));
            continue;
        }

        Disk& disk = saved->second;
        // The copy keeps the values from before this verdict, which the comparisons need after the
        // record has changed.
        const Disk old = disk;
        const bool newStep = step > old.wearStep;
        std::vector<DiskHealthEvent::Change> grown = grownCounters(verdict, old);
        const bool toldRecently = old.told && Clock::secondsBetween(*old.told, now) < countersEvery;
        // The pause after an event holds back counter growth alone; a worse level or a new wear
        // step is reported regardless.
        if (steady > old.level || newStep || (!grown.empty() && !toldRecently)) {
            events.push_back({verdict, std::move(grown), newStep ? std::optional<std::int64_t>(step) : std::nullopt});
            merge(disk.counts, newCounts, larger);
            disk.told = now;
        } else {
            // Keeping the saved value preserves growth that was held back: with 5 saved and 8 read
            // during the pause, 5 stays, and a later event can report the rise from 5.
            merge(disk.counts, newCounts, keepSaved);
        }

        // Both merges above add missing keys, so at finds each counter of this verdict.
        const bool someLower = std::any_of(newCounts.begin(), newCounts.end(), [&](const auto& entry) {
            return entry.second < disk.counts.at(entry.first);
        });
        // The step does not go down, so one that dips and returns is not reported as new.
        disk.wearStep = std::max(old.wearStep, step);
        if (steady >= old.level && !someLower) {
            disk.level = steady;
            disk.betterSince.reset();
            continue;
        }
        disk.level = steady < old.level ? old.level : steady;
        // An incomplete verdict neither starts nor finishes a recovery, but it does not cancel one
        // either.
        if (!verdict.complete) continue;
        const Date start = disk.betterSince.value_or(now);
        disk.betterSince = start;
        if (Clock::secondsBetween(start, now) >= betterAfter) {
            disk.level = steady;
            // The lower counts become the new baseline: 8 saved and 3 read leave 3, so a later 4
            // counts as growth again.
            merge(disk.counts, newCounts, smaller);
            disk.betterSince.reset();
        }
    }
    return events;
}
