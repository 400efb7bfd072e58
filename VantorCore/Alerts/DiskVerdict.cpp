/*
 * Turns raw drive readings into verdicts and maps the verdict enums to and from their stored
 * texts. `all` sends each NVMe reading through `ofSSD` and each external one through `ofHDD`. Both
 * reject implausible numbers first, then derive `steady` from lasting values and `level` from
 * those plus passing conditions. Absent levels mean that nothing could be judged, which is
 * different from ok. No state is kept between calls.
 */
#include "VantorCore/Alerts/DiskVerdict.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <utility>

namespace {

// Both directions of the conversion read this one table, so a new level needs a row here to be
// written and read back.
constexpr std::pair<DiskLevel, std::string_view> levelNames[] = {
    {DiskLevel::ok, "ok"}, {DiskLevel::watch, "watch"}, {DiskLevel::fail, "fail"}};

constexpr std::pair<DiskReason, std::string_view> diskReasonNames[] = {
    {DiskReason::smart, "smart"},   {DiskReason::unreadable, "unreadable"}, {DiskReason::sectors, "sectors"},
    {DiskReason::media, "media"},   {DiskReason::critical, "critical"},     {DiskReason::spare, "spare"},
    {DiskReason::wear, "wear"},
};

constexpr std::pair<DiskVerdict::Counter, std::string_view> counterNames[] = {
    {DiskVerdict::Counter::reallocated, "reallocated"},
    {DiskVerdict::Counter::pending, "pending"},
    {DiskVerdict::Counter::uncorrectable, "uncorrectable"},
    {DiskVerdict::Counter::media, "media"},
};

}  // namespace

using RawNames::nameOf;
using RawNames::valueOf;

std::string_view rawValue(DiskLevel level) { return nameOf(levelNames, level); }
std::optional<DiskLevel> diskLevelFrom(std::string_view raw) { return valueOf(levelNames, raw); }
std::string_view rawValue(DiskReason reason) { return nameOf(diskReasonNames, reason); }
std::optional<DiskReason> diskReasonFrom(std::string_view raw) { return valueOf(diskReasonNames, raw); }
std::string_view rawValue(DiskVerdict::Counter counter) { return nameOf(counterNames, counter); }

// The steps are in ascending order, so the last match wins: wear 95 gives 90, wear 130 gives 100,
// and wear 79 gives 0.
std::int64_t DiskVerdict::wearStep() const {
    std::int64_t reached = 0;
    for (std::int64_t step : wearSteps) {
        if (step <= wear.value_or(0)) reached = step;
    }
    return reached;
}

DiskVerdict DiskVerdict::ofSSD(const DriveHealth& drive) {
    DiskVerdict v;
    v.id = "ssd:" + drive.serial.value_or(drive.name);
    v.name = drive.name;
    v.isSSD = true;
    v.complete = true;
    // An implausible reading returns before any number is copied, leaving counts, spare, wear and
    // both levels unset.
    if (drive.availableSpare > 100 || drive.spareThreshold > 100 || drive.mediaErrors >= absurdMediaErrors) return v;

    v.counts[Counter::media] = drive.mediaErrors;
    v.spare = drive.availableSpare;
    v.wear = drive.percentUsed;
    // A spare equal to the threshold does not fail here; it is caught as low further down. When
    // both conditions hold, media errors are named as the reason.
    if (drive.availableSpare < drive.spareThreshold || drive.mediaErrors > 0) {
        v.level = v.steady = DiskLevel::fail;
        v.reason = drive.mediaErrors > 0 ? DiskReason::media : DiskReason::spare;
        return v;
    }
    // Low means under twice the threshold: with threshold 10, a spare of 19 is low and 20 is not.
    // The cap keeps a full spare of 100 from counting as low when the threshold is above 50.
    const bool spareLow = drive.availableSpare < std::min(2 * drive.spareThreshold, 100);
    const bool worn = drive.percentUsed >= 80;
    const DiskLevel base = spareLow || worn ? DiskLevel::watch : DiskLevel::ok;
    const int critical = drive.criticalWarning;
    v.level = critical == 0 ? base : DiskLevel::fail;
    v.steady = critical == 0 || critical == 2 ? base : DiskLevel::fail;  // 2: temperature only, which passes
    // The temperature-only value 2 is tested last, so a lasting cause is named first: wear 85 with
    // warning 2 gives level fail, steady watch and reason wear.
    if (critical != 0 && critical != 2) v.reason = DiskReason::critical;
    else if (spareLow) v.reason = DiskReason::spare;
    else if (worn) v.reason = DiskReason::wear;
    else if (critical == 2) v.reason = DiskReason::critical;
    return v;
}

DiskVerdict DiskVerdict::ofHDD(const HDDHealth& disk) {
    DiskVerdict v;
    v.id = "hdd:" + disk.id;
    v.name = disk.name;
    v.smartFailed = disk.passed == false;
    // A counter the drive did not report gets no entry, which keeps it distinct from a reported 0.
    if (disk.reallocated) v.counts[Counter::reallocated] = *disk.reallocated;
    if (disk.pending) v.counts[Counter::pending] = *disk.pending;
    if (disk.uncorrectable) v.counts[Counter::uncorrectable] = *disk.uncorrectable;

    const bool garbage =
        std::any_of(v.counts.begin(), v.counts.end(), [](const auto& entry) { return entry.second >= absurdSectors; });
    // One absurd counter discredits all of them, so even a plausible pending count beside it is
    // dropped. Only a SMART failure still yields a level.
    if (garbage) {
        v.counts.clear();
        if (v.smartFailed) {
            v.level = v.steady = DiskLevel::fail;
            v.reason = DiskReason::smart;
        }
        return v;
    }
    v.complete = disk.passed && disk.reallocated && disk.pending && disk.uncorrectable;
    const bool unreadable = disk.pending.value_or(0) > 0 || disk.uncorrectable.value_or(0) > 0;
    const bool sectors = disk.reallocated.value_or(0) > 0;

    if (v.smartFailed || unreadable) v.steady = DiskLevel::fail;
    else if (sectors) v.steady = DiskLevel::watch;
    else if (!disk.unknown()) v.steady = DiskLevel::ok;

    // The reading's own failing and warning tests come first, and the steady level is the
    // fallback. A level they raise above a steady ok carries no reason, since reasons come from
    // standing values only.
    if (disk.failing()) v.level = DiskLevel::fail;
    else if (disk.warning()) v.level = DiskLevel::watch;
    else v.level = v.steady;

    if (v.smartFailed) v.reason = DiskReason::smart;
    else if (unreadable) v.reason = DiskReason::unreadable;
    else if (sectors) v.reason = DiskReason::sectors;
    return v;
}

std::vector<DiskVerdict> DiskVerdict::all(const std::optional<MonitorExtras>& extras) {
    std::vector<DiskVerdict> verdicts;
    if (!extras) return verdicts;
    if (extras->drives) {
        for (const DriveHealth& drive : *extras->drives) verdicts.push_back(ofSSD(drive));
    }
    if (extras->hdds) {
        for (const HDDHealth& disk : *extras->hdds) verdicts.push_back(ofHDD(disk));
    }
    return verdicts;
}
