/*
 * Turns the USB disks listed under sys_ into units and, for those the caller's gate admits, asks
 * smartctl and turns the answer into a reading. Both public methods list the disks anew and build
 * units the same way, so the identities scan puts into noSMART_ are the ones withoutSMART looks
 * up. In scan the lock covers only the access to that set and is not held while the gate or
 * smartctl runs.
 */
#include "VantorCore/Readings/ExternalDisks.hpp"

#include "Platform/UsbDisks.hpp"

#include <algorithm>

namespace externalDisksFile {
namespace {

std::string nameOf(const UsbDisks::Disk& disk) {
    // With one part empty, joining gives the other without a stray space; with both empty the name
    // is empty, and such a disk is skipped by the callers.
    if (disk.vendor.empty() || disk.model.empty()) return disk.vendor + disk.model;
    return disk.vendor + " " + disk.model;
}

HDDHealth::Unit unitOf(const UsbDisks::Disk& disk) {
    const std::string name = nameOf(disk);
    return HDDHealth::Unit{HDDHealth::Unit::identity(name, disk.serial, disk.location), name, disk.activity};
}

// The reading an answer makes: with a table the counters; without one only a failed status.
std::optional<HDDHealth> readingOf(const HDDHealth::Unit& unit, const SmartctlAnswers::Meaning& meaning, Date now) {
    if (meaning.verdict != SmartctlAnswers::Verdict::reading) return std::nullopt;
    if (meaning.table) return HDDHealth::make(unit.id, unit.name, meaning.passed, *meaning.table, now);
    // An absent result does not equal false, so without a table only a definite failure makes a
    // reading, with its counters absent.
    if (meaning.passed == false) return HDDHealth::make(unit.id, unit.name, false, {}, now);
    return std::nullopt;
}

}  // namespace
}  // namespace externalDisksFile

ExternalDisks::ExternalDisks(std::filesystem::path sys, SmartctlAnswers::Source smartctl)
    : sys_(std::move(sys)), smartctl_(std::move(smartctl)) {}

HDDHealth::Scan ExternalDisks::scan(Date now, const ShouldRead& shouldRead) {
    using namespace externalDisksFile;
    HDDHealth::Scan result;
    std::optional<std::vector<UsbDisks::Disk>> disks = UsbDisks::list(sys_);
    if (!disks) return result;
    // Present but empty from here on: no USB disks is a valid result, unlike a failed listing,
    // which leaves units absent.
    result.units.emplace();
    for (const UsbDisks::Disk& disk : *disks) {
        HDDHealth::Unit unit = unitOf(disk);
        if (unit.name.empty()) continue;
        {
            std::lock_guard guard(lock_);
            if (noSMART_.count(unit.id)) continue;
        }
        // Added before the gate is asked, so a disk that is not read now still counts as found.
        result.units->push_back(unit);
        if (!shouldRead || !shouldRead(unit) || !smartctl_) continue;
        std::optional<SmartctlAnswer> answer = smartctl_(disk.device);
        if (!answer) continue;
        const SmartctlAnswers::Meaning meaning = SmartctlAnswers::meaning(*answer);
        if (meaning.verdict == SmartctlAnswers::Verdict::noSMART) {
            // From now on listed among the disks without SMART, not as a unit.
            std::lock_guard guard(lock_);
            noSMART_.insert(unit.id);
            // The unit pushed in this same pass is still the last one.
            result.units->pop_back();
            continue;
        }
        if (std::optional<HDDHealth> reading = readingOf(unit, meaning, now)) result.readings.push_back(*reading);
    }
    return result;
}

std::vector<std::string> ExternalDisks::withoutSMART(const std::set<std::string>& except) const {
    using namespace externalDisksFile;
    std::vector<std::string> names;
    std::optional<std::vector<UsbDisks::Disk>> disks = UsbDisks::list(sys_);
    if (!disks) return names;
    std::lock_guard guard(lock_);
    for (const UsbDisks::Disk& disk : *disks) {
        const HDDHealth::Unit unit = unitOf(disk);
        if (unit.name.empty() || !noSMART_.count(unit.id) || except.count(unit.name)) continue;
        if (std::find(names.begin(), names.end(), unit.name) == names.end()) names.push_back(unit.name);
    }
    return names;
}
