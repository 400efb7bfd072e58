// The two SCSI diagnostic pages in which USB enclosures hand out the inner drive's SMART
// data: 0x84 with the SMART RETURN STATUS signature, 0x85 with the 512-byte SMART data
// structure of the ATA standard.

#include "VantorCore/Readings/HDDHealth.hpp"

#include <numeric>
#include <set>

namespace hddHealthPages {
namespace {

// The length is big-endian and leaves out the page's 4-byte header. Callers check the page's size
// first, so bytes 2 and 3 exist.
std::size_t pageLength(const std::vector<std::uint8_t>& page) {
    return static_cast<std::size_t>(page[2]) << 8 | page[3];
}

std::uint64_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    // Runs from the highest byte down: bytes 34 12 (hex) give 0x1234. Testing before the decrement
    // lets the unsigned index end after 0.
    for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

constexpr std::size_t smartStart = 8;
constexpr std::size_t smartSize = 512;
constexpr std::size_t firstEntry = 10;
constexpr std::size_t entrySize = 12;
constexpr std::size_t entries = 30;

}  // namespace
}  // namespace hddHealthPages

std::optional<bool> HDDHealth::status(const std::vector<std::uint8_t>& page84) {
    using namespace hddHealthPages;
    if (page84.size() < 7 || page84[0] != 0x84 || pageLength(page84) < 3) return std::nullopt;
    if (page84[5] == 0xC2 && page84[6] == 0x4F) return true;
    if (page84[5] == 0x2C && page84[6] == 0xF4) return false;
    // Any other pair means the status is unknown, not that the drive failed.
    return std::nullopt;
}

std::optional<std::vector<HDDHealth::ATAAttribute>> HDDHealth::attributes(const std::vector<std::uint8_t>& page85) {
    using namespace hddHealthPages;
    // 516 is the 4 bytes between header and structure plus its 512 bytes.
    if (page85.size() < smartStart + smartSize || page85[0] != 0x85 || pageLength(page85) < 516) return std::nullopt;
    // The structure's last byte is chosen so that all 512 add up to a multiple of 256. An all-zero
    // structure passes too and gives an empty table, not nothing.
    const unsigned sum = std::accumulate(page85.begin() + smartStart, page85.begin() + smartStart + smartSize, 0u);
    if (sum % 256 != 0) return std::nullopt;
    std::vector<ATAAttribute> table;
    std::set<std::uint8_t> seen;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = firstEntry + entrySize * i;
        ATAAttribute entry;
        entry.id = page85[at];
        // Id 0 marks an unused slot; of entries sharing an id, the first is kept.
        if (entry.id == 0 || !seen.insert(entry.id).second) continue;
        entry.flags = static_cast<std::uint16_t>(littleEndian(page85, at + 1, 2));
        entry.value = page85[at + 3];
        entry.worst = page85[at + 4];
        entry.raw = littleEndian(page85, at + 5, 6);
        table.push_back(entry);
    }
    return table;
}
