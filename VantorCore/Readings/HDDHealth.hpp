#pragma once
// The SMART reading of one external hard disk: pass or fail, seven attribute counters, the
// time of the reading and the two baselines the disk watch fills in from the previous
// reading. Also the drive as found on the bus (`Unit`) and the decoders of the two SCSI
// diagnostic pages that enclosures carry the drive's SMART data in.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HDDHealth {
    // One entry of a drive's attribute table; only `id` and `raw` are used further.
    struct ATAAttribute {
        std::uint8_t id = 0;        // never 0
        std::uint16_t flags = 0;
        std::uint8_t value = 0;     // the normalised current value
        std::uint8_t worst = 0;
        std::uint64_t raw = 0;      // the entry's 48-bit raw value
        friend bool operator==(const ATAAttribute&, const ATAAttribute&) = default;
    };

    // One external drive found on the bus, read or not.
    struct Unit {
        std::string id;                          // the identity its readings bear
        std::string name;
        std::optional<std::uint64_t> activity;   // bytes read plus written; only whether it changed matters
        friend bool operator==(const Unit&, const Unit&) = default;

        // The identity of a drive: its serial, trimmed, when usable (not empty, not "BLANK",
        // not all zeros); else the name, "@" and the location in lowercase hexadecimal;
        // without a location the name alone.
        static std::string identity(const std::string& name, std::string_view serial,
                                    std::optional<std::uint32_t> location);
    };

    // What one scan found: `units` absent when the drives could not be enumerated;
    // `readings` the drives read in this scan, in bus order.
    struct Scan {
        std::optional<std::vector<Unit>> units;
        std::vector<HDDHealth> readings;
    };

    std::string id;                              // stable identity of the disk
    std::string name;
    std::optional<bool> passed;                  // overall SMART result; false: the disk reports failure
    std::optional<std::uint64_t> reallocated;    // attribute 5
    std::optional<std::uint64_t> pending;        // attribute 197
    std::optional<std::uint64_t> uncorrectable;  // attribute 198
    std::optional<std::uint64_t> crcErrors;      // attribute 199
    std::optional<int> celsius;                  // attribute 194's lowest byte, when 1 through 99
    std::optional<std::uint64_t> powerOnHours;   // attribute 9
    std::optional<std::uint64_t> powerCycles;    // attribute 12
    Date date{};                                 // when the reading was taken
    std::optional<std::uint64_t> reallocatedBefore;  // `reallocated` of the previous stored reading
    std::optional<std::uint64_t> crcErrorsBefore;    // `crcErrors` of the previous stored reading

    friend bool operator==(const HDDHealth&, const HDDHealth&) = default;

    // A fresh reading: no baselines, the counters from `attributes` (the first entry with
    // each counter's ID; the low 32 bits of its raw value). Without `id` the name serves.
    static HDDHealth make(const std::optional<std::string>& id, const std::string& name,
                          std::optional<bool> passed, const std::vector<ATAAttribute>& attributes, Date date);

    // The SMART return status of diagnostic page 0x84: true passed, false a threshold is
    // exceeded, absent for another signature or an unusable page.
    static std::optional<bool> status(const std::vector<std::uint8_t>& page84);
    // The attribute table of diagnostic page 0x85, in order of first appearance; absent
    // for an unusable page or SMART data whose checksum fails.
    static std::optional<std::vector<ATAAttribute>> attributes(const std::vector<std::uint8_t>& page85);

    // Grew since the previous stored reading.
    bool reallocatedGrew() const { return reallocated && reallocatedBefore && *reallocated > *reallocatedBefore; }
    bool crcGrew() const { return crcErrors && crcErrorsBefore && *crcErrors > *crcErrorsBefore; }

    // The disk reports failure, has sectors it cannot read, or reallocated more sectors
    // since the previous reading.
    bool failing() const {
        return passed == false || pending.value_or(0) > 0 || uncorrectable.value_or(0) > 0 || reallocatedGrew();
    }
    // Not failing, but with reallocated sectors or more link (CRC) errors than before.
    bool warning() const {
        if (failing()) return false;
        return reallocated.value_or(0) > 0 || crcGrew();
    }
    // Neither failing nor warning, and a value the judgement needs is missing.
    bool unknown() const {
        if (failing() || warning()) return false;
        return !passed || !reallocated || !pending || !uncorrectable;
    }
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("passed", self.passed)("reallocated", self.reallocated)(
            "pending", self.pending)("uncorrectable", self.uncorrectable)("crcErrors", self.crcErrors)(
            "celsius", self.celsius)("powerOnHours", self.powerOnHours)("powerCycles", self.powerCycles)(
            "date", self.date)("reallocatedBefore", self.reallocatedBefore)("crcErrorsBefore", self.crcErrorsBefore);
    }
};
