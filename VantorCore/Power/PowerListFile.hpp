#pragma once
// The power history's list files (day files and "outages.json"): JSON arrays in the
// store form, read whole and replaced atomically. A file that exists but does not
// decode is moved aside as "NAME.damaged-<seconds>" so the next write cannot destroy it.

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace PowerListFile {

namespace fs = std::filesystem;

// The name an undecodable file is moved to.
fs::path damagedName(const fs::path& file, Date now);

// Moves an undecodable file aside; true when it moved.
bool setAside(const fs::path& file, Date now);

// Writes the encoded array atomically, making the folder chain; false on any failure.
bool writeBytes(const fs::path& file, const std::optional<std::string>& bytes);

// The list in the file: empty when the file is missing, and when it did not decode and
// could be moved aside; nothing when it cannot be read, or did not decode and stayed.
template <class T> std::optional<std::vector<T>> load(const fs::path& file, Date now) {
    errno = 0;
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) {
        if (errno == ENOENT) return std::vector<T>{};
        return std::nullopt;
    }
    if (std::optional<std::vector<T>> list = Json::fromJson<std::vector<T>>(*bytes, Json::Form::store)) return list;
    if (setAside(file, now)) return std::vector<T>{};
    return std::nullopt;
}

// The list in the file for a reader: a missing, unreadable or undecodable file is
// empty, and nothing is moved.
template <class T> std::vector<T> peek(const fs::path& file) {
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return {};
    return Json::fromJson<std::vector<T>>(*bytes, Json::Form::store).value_or(std::vector<T>{});
}

template <class T> bool write(const std::vector<T>& list, const fs::path& file) {
    return writeBytes(file, Json::toJson(list, Json::Form::store));
}

}  // namespace PowerListFile
