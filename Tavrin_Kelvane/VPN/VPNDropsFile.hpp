#pragma once
// "vpn-drops.json" of the data directory: the newest VPN drops first, at most 50, one JSON
// array with dates as seconds since 2001, replaced whole after every drop.

#include "VantorCore/NetTrail/VPNDrop.hpp"

#include <filesystem>
#include <vector>

namespace VPNDropsFile {

inline constexpr std::size_t kept = 50;

std::filesystem::path defaultFile();

// The drops in the file; none when it is missing. A file that is there but does not decode
// is renamed aside ("vpn-drops.json.bad-<time>") so the next drop does not overwrite it.
std::vector<VPNDrop> load(const std::filesystem::path& file);
// Writes the list whole (the folders made first); failures leave the old file.
void save(const std::filesystem::path& file, const std::vector<VPNDrop>& drops);

}  // namespace VPNDropsFile
