/*
 * Keeps the list of drops as one JSON document. Reading and writing use the same reference form,
 * so load can decode what save wrote.
 */
#include "Tavrin_Kelvane/VPN/VPNDropsFile.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace VPNDropsFile {

std::filesystem::path defaultFile() { return VantorStore::directory() / "vpn-drops.json"; }

std::vector<VPNDrop> load(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return {};
    std::optional<std::vector<VPNDrop>> drops = Json::fromJson<std::vector<VPNDrop>>(*bytes, Json::Form::reference);
    if (!drops) {
        Files::renameAside(file);
        return {};
    }
    // Cuts from the end, so with the newest first a file of 53 drops loses its three oldest.
    if (drops->size() > kept) drops->resize(kept);
    return std::move(*drops);
}

void save(const std::filesystem::path& file, const std::vector<VPNDrop>& drops) {
    const std::optional<std::string> encoded = Json::toJson(drops, Json::Form::reference);
    if (encoded) VantorStore::writeDocumentBytes(file, *encoded);
}

}  // namespace VPNDropsFile
