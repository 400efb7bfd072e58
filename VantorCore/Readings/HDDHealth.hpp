#pragma once
// The SMART reading of one external hard disk. Disks are not read on this machine yet;
// the record travels in the monitor extras as its fields say.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>

struct HDDHealth {
    std::string id;                              // stable identity of the disk
    std::string name;
    std::optional<bool> passed;                  // overall SMART result; false: the disk reports failure
    std::optional<std::uint64_t> reallocated;
    std::optional<std::uint64_t> pending;
    std::optional<std::uint64_t> uncorrectable;
    std::optional<std::uint64_t> crcErrors;
    std::optional<int> celsius;
    std::optional<std::uint64_t> powerOnHours;
    std::optional<std::uint64_t> powerCycles;
    Date date{};                                 // when the reading was taken
    std::optional<std::uint64_t> reallocatedBefore;  // counts first seen, kept from earlier readings
    std::optional<std::uint64_t> crcErrorsBefore;

    friend bool operator==(const HDDHealth&, const HDDHealth&) = default;

    // The disk reports failure, has sectors it cannot read, or reallocated more sectors
    // than when it was first seen.
    bool failing() const {
        return passed == false || pending.value_or(0) > 0 || uncorrectable.value_or(0) > 0 ||
               (reallocated && reallocatedBefore && *reallocatedBefore < *reallocated);
    }
    // Not failing, but with reallocated sectors or more link (CRC) errors than first seen.
    bool warning() const {
        if (failing()) return false;
        return reallocated.value_or(0) > 0 || (crcErrors && crcErrorsBefore && *crcErrorsBefore < *crcErrors);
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
