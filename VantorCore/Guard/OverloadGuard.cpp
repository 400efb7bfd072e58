#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

bool OverloadGuard::hasState() const {
    return slowing || !paused.empty() || ceilingMB > 0 || (guestCeilingMB && *guestCeilingMB >= 1) || !limited.empty() ||
           turnDevices.has_value();
}

std::filesystem::path OverloadGuard::url(const std::filesystem::path& dataDirectory) { return dataDirectory / "guard.json"; }

std::optional<OverloadGuard> OverloadGuard::load() { return load(VantorStore::directory()); }

std::optional<OverloadGuard> OverloadGuard::load(const std::filesystem::path& dataDirectory) {
    std::optional<std::string> text = Files::read(url(dataDirectory));
    if (!text) return std::nullopt;
    return Json::fromJson<OverloadGuard>(*text, Json::Form::reference);
}

void OverloadGuard::save() const { save(VantorStore::directory()); }

void OverloadGuard::save(const std::filesystem::path& dataDirectory) const {
    VantorStore::ensureDirectory(dataDirectory);
    if (hasState()) {
        // A failed write leaves the previous file; a state that cannot be encoded is not kept.
        if (std::optional<std::string> text = Json::toJson(*this, Json::Form::reference)) {
            Files::writeAtomically(url(dataDirectory), *text);
            return;
        }
    }
    Files::remove(url(dataDirectory));
}
