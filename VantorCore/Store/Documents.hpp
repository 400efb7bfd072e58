#pragma once
// Whole JSON documents of the data directory in the store form: written atomically,
// read whole, and absent when missing or undecodable.

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace VantorStore {

namespace fs = std::filesystem;

// Writes already encoded bytes as a document: the folder chain is created (0700), then
// the file is replaced atomically. Failures are silent; the old file stays whole.
void writeDocumentBytes(const fs::path& file, const std::string& bytes, mode_t mode = 0666);

// As writeDocumentBytes, but not synced to the disk (Files::replaceUnsynced): for a
// document rewritten every tick whose readers take it as stale soon after, so losing the
// last one in a crash costs nothing, while a sync each time waits for whatever else the
// machine is writing. The folder chain is made only when the write finds it missing:
// asking every tick costs more than the write.
void replaceRenewedDocument(const fs::path& file, const std::string& bytes, mode_t mode = 0666);

// Renames a document that exists but cannot be decoded to "NAME.bad-<unix time>", so a
// read-modify-write that follows does not destroy what may still be recovered, and logs
// that in the action log. Returns the new path, or nothing when the rename failed.
std::optional<fs::path> setAside(const fs::path& file);

}  // namespace VantorStore

// Encodes a value in the store form and replaces the document at `file` with it. A
// value holding a non-finite number is not written and the old document stays. Never
// fails the caller. Documents that hold full command lines pass mode 0600.
template <class T> void writeJSON(const T& value, const std::filesystem::path& file, mode_t mode = 0666) {
    std::optional<std::string> bytes = Json::toJson(value, Json::Form::store);
    if (!bytes) return;
    VantorStore::writeDocumentBytes(file, *bytes, mode);
}

namespace VantorStore {

// Reads and decodes a whole document in the store form; nothing when it is missing,
// unreadable or does not decode as T.
template <class T> std::optional<T> readDocument(const fs::path& file) {
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return std::nullopt;
    return Json::fromJson<T>(*bytes, Json::Form::store);
}

// Reads a document that is about to be rewritten: nothing when it is missing, and a
// document that is there but does not decode is set aside first, so the rewrite that
// follows does not destroy it.
template <class T> std::optional<T> readDocumentForChange(const fs::path& file) {
    if (!Files::exists(file)) return std::nullopt;
    if (std::optional<T> value = readDocument<T>(file)) return value;
    setAside(file);
    return std::nullopt;
}

}  // namespace VantorStore
