#pragma once
// What the helper holds on the machine, kept in a root-only file so that a crash or a
// kill leaves nothing behind that the next start (or `--hand-back`) cannot give back:
// the fans it took and the memory ceilings it set, under the boot they were made in.

#include "VantorCore/Fans/FanEngine.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A memory ceiling the helper set: the process, its start (a reused pid has another) and
// the leaf cgroup that carries the ceiling.
struct HeldCeiling {
    std::int32_t pid = 0;
    std::uint64_t startTicks = 0;
    std::string cgroup;

    friend bool operator==(const HeldCeiling&, const HeldCeiling&) = default;
};

struct HelperHoldings {
    std::string bootId;
    std::vector<TakenFan> fans;
    std::vector<HeldCeiling> limited;

    friend bool operator==(const HelperHoldings&, const HelperHoldings&) = default;
};

namespace HelperStateFile {

// This boot's id (<proc>/sys/kernel/random/boot_id); "" when it cannot be read.
std::string bootId(const std::filesystem::path& procRoot);

// The holdings kept for `bootId`; another boot's, a missing or unreadable file: none.
HelperHoldings load(const std::filesystem::path& file, const std::string& bootId);

// Writes the holdings whole and atomically, 0600, making the folder (0700) when missing.
// False when it could not be written.
bool save(const std::filesystem::path& file, const HelperHoldings& holdings);

}  // namespace HelperStateFile
