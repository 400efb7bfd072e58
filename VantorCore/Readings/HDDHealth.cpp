/*
 * Builds a disk's reading from its attribute table and derives the identity the reading bears. An
 * attribute the table lacks leaves its field absent, not zero, so unknown() can tell a missing
 * value from a count of zero. The two baselines are left absent too, so the growth checks answer
 * false until they are filled in.
 */
#include "VantorCore/Readings/HDDHealth.hpp"

#include "Platform/TextFile.hpp"

#include <algorithm>
#include <cstdio>

namespace hddHealthFile {
namespace {

// The first entry with `id`, or none.
const HDDHealth::ATAAttribute* first(const std::vector<HDDHealth::ATAAttribute>& table, std::uint8_t id) {
    auto found = std::find_if(table.begin(), table.end(), [id](const HDDHealth::ATAAttribute& a) { return a.id == id; });
    // Points into the caller's table, so it is valid only while that table lives unchanged.
    return found == table.end() ? nullptr : &*found;
}

std::optional<std::uint64_t> counter(const std::vector<HDDHealth::ATAAttribute>& table, std::uint8_t id) {
    const HDDHealth::ATAAttribute* entry = first(table, id);
    if (!entry) return std::nullopt;
    // Drops the upper bits of the raw value: 0x000100000005 counts as 5.
    return entry->raw & 0xFFFF'FFFFull;
}

std::optional<int> celsiusOf(const std::vector<HDDHealth::ATAAttribute>& table) {
    const HDDHealth::ATAAttribute* entry = first(table, 194);
    if (!entry) return std::nullopt;
    // Only the lowest byte is the temperature: raw 0x002D00140023 gives 0x23, which is 35.
    const int low = static_cast<int>(entry->raw & 0xFF);
    if (low < 1 || low > 99) return std::nullopt;
    return low;
}

bool usableSerial(std::string_view serial) {
    if (serial.empty() || serial == "BLANK") return false;
    // "0000" is refused, while "00A1" passes because one other character is enough.
    return !std::all_of(serial.begin(), serial.end(), [](char c) { return c == '0'; });
}

}  // namespace
}  // namespace hddHealthFile

HDDHealth HDDHealth::make(const std::optional<std::string>& id, const std::string& name, std::optional<bool> passed,
                          const std::vector<ATAAttribute>& attributes, Date date) {
    using namespace hddHealthFile;
    HDDHealth reading;
    reading.id = id.value_or(name);
    reading.name = name;
    reading.passed = passed;
    reading.reallocated = counter(attributes, 5);
    reading.pending = counter(attributes, 197);
    reading.uncorrectable = counter(attributes, 198);
    reading.crcErrors = counter(attributes, 199);
    reading.celsius = celsiusOf(attributes);
    reading.powerOnHours = counter(attributes, 9);
    reading.powerCycles = counter(attributes, 12);
    reading.date = date;
    return reading;
}

std::string HDDHealth::Unit::identity(const std::string& name, std::string_view serial,
                                      std::optional<std::uint32_t> location) {
    // Trimmed before the test, so a serial of blanks becomes empty and falls back to the location.
    const std::string_view trimmed = TextFile::trimmed(serial, " \t\r\n\v\f");
    if (hddHealthFile::usableSerial(trimmed)) return std::string(trimmed);
    if (!location) return name;
    // A 32-bit value needs at most 8 hex digits and the terminator; location 0x1420 gives the name
    // followed by "@1420".
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(*location));
    return name + "@" + hex;
}
