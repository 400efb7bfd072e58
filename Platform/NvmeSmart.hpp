#pragma once
// The SMART / health information log page of an NVMe controller, read from the
// controller's character device (/dev/nvmeN) with an admin Get Log Page command.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace NvmeSmart {

// Size of the health log page in bytes.
inline constexpr std::size_t pageSize = 512;

// The 512 bytes of the page, or nothing when the device cannot be opened (reading it
// needs privilege), is not a character device, or the command fails. Never throws;
// the descriptor is closed on every path.
std::optional<std::vector<std::uint8_t>> readHealthLog(const std::filesystem::path& device);

}  // namespace NvmeSmart
