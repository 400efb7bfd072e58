#pragma once
// One request queue of the data directory: a "pending" folder of request documents and
// a "done" folder of answered ones, one file per request named by its id plus ".json".
// A request is answered once a file of its name is in "done"; the answered copy wins.
// Records need an `id` (text) and a `created` (date) member.

#include "VantorCore/Store/ChangedMembers.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VantorStore {

namespace fs = std::filesystem;

// True when `id` can name a file of a queue: not empty, not dots alone, and without a
// slash or a NUL byte. Other ids find nothing and file nothing.
bool isPlainId(std::string_view id);

// The ".json" files of a folder in listing order; nothing when it cannot be listed.
std::vector<fs::path> jsonFilesIn(const fs::path& folder);

struct RequestQueue {
    fs::path root;

    // The queue of that name in the data directory ("suggestions", "cleanups", ...).
    static RequestQueue named(std::string_view name);

    fs::path pending() const { return root / "pending"; }
    fs::path done() const { return root / "done"; }
    std::optional<fs::path> pendingFile(std::string_view id) const;
    std::optional<fs::path> doneFile(std::string_view id) const;

    // Files a request in the pending folder.
    template <class T> void add(const T& record) const {
        if (auto file = pendingFile(record.id)) writeJSON(record, *file);
    }

    // The pending requests that decode, oldest `created` first (stable for equal dates).
    // A file whose name is not its record's id is left alone: answering it would file and
    // remove the request of that other id, and it would itself stay pending for ever.
    template <class T> std::vector<T> listPending() const {
        std::vector<T> out;
        for (const fs::path& file : jsonFilesIn(pending())) {
            auto record = readDocument<T>(file);
            if (record && file.filename() == record->id + ".json") out.push_back(std::move(*record));
        }
        std::stable_sort(out.begin(), out.end(), [](const T& a, const T& b) { return a.created < b.created; });
        return out;
    }

    // Answers a request: the record as the caller filled it goes to the done folder, then
    // the pending file is deleted (an already missing one is fine).
    template <class T> void resolve(const T& record) const {
        auto doneAt = doneFile(record.id);
        if (!doneAt) return;
        writeJSON(record, *doneAt);
        Files::remove(*pendingFile(record.id));
    }

    // Answers a request as resolve() does, keeping what its stored object holds beyond the
    // record: the object filed under its id (pending, else already answered) is written
    // back with only the members `record` changes from what that object decodes as
    // (`decode`: bytes to an optional T) set, in `form`. Nothing stored, or something
    // other than an object, is replaced by the record whole.
    template <class T, class Decode> void resolveKeeping(const T& record, Json::Form form, Decode decode) const {
        auto doneAt = doneFile(record.id);
        if (!doneAt) return;
        const fs::path pendingAt = *pendingFile(record.id);
        std::optional<std::string> stored = Files::read(pendingAt);
        if (!stored) stored = Files::read(*doneAt);
        if (std::optional<std::string> updated = Json::toJson(record, form)) {
            std::optional<std::string> asRead;
            if (stored)
                if (std::optional<T> read = decode(*stored)) asRead = Json::toJson(*read, form);
            std::optional<std::string> kept = stored ? withChangedMembers(*stored, asRead, *updated, form) : std::nullopt;
            writeDocumentBytes(*doneAt, kept ? *kept : *updated);
        }
        Files::remove(pendingAt);
    }

    // The request of that id: the answered copy when it decodes, else the pending one.
    template <class T> std::optional<T> find(std::string_view id) const {
        auto doneAt = doneFile(id);
        if (!doneAt) return std::nullopt;
        if (auto answered = readDocument<T>(*doneAt)) return answered;
        return readDocument<T>(*pendingFile(id));
    }
};

}  // namespace VantorStore
