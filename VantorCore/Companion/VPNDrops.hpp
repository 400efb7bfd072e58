#pragma once
// The VPN drops the application records, read for the notch companion.

#include "VantorCore/NetTrail/VPNDrop.hpp"

#include <filesystem>
#include <vector>

namespace VPNDrops {

// "vpn-drops.json" in the data directory.
std::filesystem::path url();

// The drops in file order; none when the file is missing or any of it does not decode.
std::vector<VPNDrop> load(const std::filesystem::path& file = url());

}  // namespace VPNDrops
