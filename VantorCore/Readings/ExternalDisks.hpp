#pragma once
// The external USB disks of this machine and their SMART health: every USB whole disk is a
// unit of the scan, read through smartctl when the caller's gate lets it, except a disk
// found to pass no SMART through its bridge. Such a disk is remembered for as long as this
// object lives and is listed by `withoutSMART` instead, so the owner is told it is not
// watched.

#include "VantorCore/Readings/HDDHealth.hpp"
#include "VantorCore/Readings/SmartctlAnswer.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ExternalDisks {
public:
    using ShouldRead = std::function<bool(const HDDHealth::Unit&)>;

    // `sys`: where the kernel's /sys is; `smartctl`: where the answers come from.
    explicit ExternalDisks(std::filesystem::path sys = "/sys", SmartctlAnswers::Source smartctl = SmartctlAnswers::system());
    ExternalDisks(const ExternalDisks&) = delete;
    ExternalDisks& operator=(const ExternalDisks&) = delete;

    // Finds the USB disks anew, in bus order; asks `shouldRead` for each unit (on this
    // thread, while scanning) and reads those it admits, dating readings `now`. Units
    // absent when the disks cannot be listed. Blocks while disks are read.
    HDDHealth::Scan scan(Date now, const ShouldRead& shouldRead);

    // The names of the USB disks present that pass no SMART, in bus order, without
    // duplicates and without those in `except`.
    std::vector<std::string> withoutSMART(const std::set<std::string>& except) const;

private:
    std::filesystem::path sys_;
    SmartctlAnswers::Source smartctl_;
    mutable std::mutex lock_;
    std::set<std::string> noSMART_;  // identities of disks found to pass no SMART
};
