/*
 * Finds and decodes the stored list of VPN drops. An unreadable file and one that does not decode
 * both look like a list without drops.
 */
#include "VantorCore/Companion/VPNDrops.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace VPNDrops {

std::filesystem::path url() { return VantorStore::directory() / "vpn-drops.json"; }

std::vector<VPNDrop> load(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return {};
    return Json::fromJson<std::vector<VPNDrop>>(*bytes, Json::Form::reference).value_or(std::vector<VPNDrop>{});
}

}  // namespace VPNDrops
