#pragma once
// The badges of the main window's sidebar, worked out each time it is drawn: the number of
// updates, "мало места" while the boot volume is short of room, the number of queued jobs.

#include "VantorCore/Updates/UpdateRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace SectionBadges {

struct Badge {
    std::string text;
    bool warning = false;  // drawn in orange
    friend bool operator==(const Badge&, const Badge&) = default;
};

// The updates the report lists for other apps than this one, one for a release of this
// app, and the companion apps that can be updated; none when that makes nothing.
std::optional<Badge> updates(const std::optional<AppUpdates::Report>& report, bool ownRelease, std::size_t companions);

// "мало места" when the boot volume has less free room than "lowDiskGB" GiB (15 GiB when it
// is missing, zero or negative).
std::optional<Badge> cleanup(std::optional<std::int64_t> bootFreeBytes, std::optional<std::int64_t> lowDiskGB);

// The number of queued tickets, none for an empty queue.
std::optional<Badge> queue(std::size_t tickets);

}  // namespace SectionBadges
