#pragma once
// A state document of the remote folder (0600 from its creation, replaced whole): read
// back as its type, or nothing when it is missing; one that is there but does not decode
// is renamed aside first, so the next write does not destroy it.

#include "LinkCore/RemoteFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace RemoteDocument {

inline constexpr std::uint64_t sizeLimit = 4u << 20;

template <class T>
std::optional<T> load(const std::filesystem::path& folder, const std::string& name, Json::Form form) {
    std::optional<RemoteIdentity::RemoteFolder> open = RemoteIdentity::RemoteFolder::open(folder, false);
    if (!open) return std::nullopt;
    int error = 0;
    std::optional<std::string> bytes = open->read(name, error, sizeLimit);
    if (!bytes) {
        if (error != ENOENT) open->setAside(name, "could not be read");
        return std::nullopt;
    }
    std::optional<T> value = Json::fromJson<T>(*bytes, form);
    if (!value) open->setAside(name, "could not be decoded");
    return value;
}

// False when the folder could not be made or the file not written.
template <class T>
bool save(const std::filesystem::path& folder, const std::string& name, const T& value, Json::Form form) {
    std::optional<RemoteIdentity::RemoteFolder> open = RemoteIdentity::RemoteFolder::open(folder, true);
    if (!open) return false;
    std::optional<std::string> json = Json::toJson(value, form);
    return json && open->replace(name, *json);
}

}  // namespace RemoteDocument
