// The items an uninstall could not remove, kept in "uninstall-leftovers.json" for a
// retry, and whether a retry may succeed now.

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace Uninstall {

namespace {

// The spellings stored in the JSON document, used in both directions by rawValue and kindFrom.
// Changing one would make jsonDecode throw on a list written with the old spelling.
constexpr std::pair<Failure::Kind, std::string_view> kindNames[] = {
    {Failure::Kind::protected_, "protected"}, {Failure::Kind::permission, "permission"},
    {Failure::Kind::gone, "gone"},            {Failure::Kind::refused, "refused"},
    {Failure::Kind::other, "other"},
};

std::filesystem::path failuresFile() { return VantorStore::directory() / "uninstall-leftovers.json"; }
// The lock is a file of its own because the list itself is removed when nothing is left to keep.
std::filesystem::path failuresLock() { return VantorStore::directory() / "uninstall-leftovers.lock"; }

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The names in a folder; absent when it cannot be listed.
std::optional<std::vector<std::string>> listing(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* item = ::readdir(dir)) names.emplace_back(item->d_name);
    ::closedir(dir);
    return names;
}

}  // namespace

std::string_view rawValue(Failure::Kind kind) { return RawNames::nameOf(kindNames, kind); }
std::optional<Failure::Kind> kindFrom(std::string_view raw) { return RawNames::valueOf(kindNames, raw); }
void jsonEncode(Json::Writer& w, const Failure::Kind& kind) { w.text(rawValue(kind)); }

// A name outside the table throws JsonError before `kind` is assigned, so an unknown value never
// passes as some default kind.
void jsonDecode(const Json::Value& v, Failure::Kind& kind) {
    const std::string raw = v.asText();
    std::optional<Failure::Kind> read = kindFrom(raw);
    if (!read) throw Json::JsonError("unknown failure kind \"" + raw + "\"");
    kind = *read;
}

// Kinds other than protected_ answer true without touching the disk. A protected folder must be
// listable, and so must an entry named "data" directly in it: for "/h/x" holding "data", both
// "/h/x" and "/h/x/data" have to open. Without a "data" entry the first listing is enough.
bool canAccess(const Failure& failure) {
    if (failure.kind != Failure::Kind::protected_) return true;
    std::optional<std::vector<std::string>> names = listing(failure.path);
    if (!names) return false;
    for (const std::string& name : *names) {
        if (name == "data") return listing(failure.path + "/data").has_value();
    }
    return true;
}

std::vector<Failure> savedFailures() {
    std::vector<Failure> kept;
    // Vanished items are left out of the answer, while the file keeps them until a later write.
    // The test follows links, so a dangling link counts as vanished.
    for (Failure& f : VantorStore::readDocument<std::vector<Failure>>(failuresFile()).value_or(std::vector<Failure>{})) {
        if (exists(f.path)) kept.push_back(std::move(f));
    }
    return kept;
}

namespace {

// Only these kinds are worth a retry.
bool worthRetrying(const Failure& f) {
    return f.kind == Failure::Kind::protected_ || f.kind == Failure::Kind::permission || f.kind == Failure::Kind::other;
}

}  // namespace

// Replaces the whole stored list, where changeFailures merges into it; an empty result removes the
// file.
void saveFailures(const std::vector<Failure>& failures) {
    std::vector<Failure> kept;
    for (const Failure& f : failures) {
        if (worthRetrying(f)) kept.push_back(f);
    }
    try {
        const Files::FileLock held = Files::FileLock::acquire(failuresLock());
        // What cannot be read is kept aside rather than replaced.
        VantorStore::readDocumentForChange<std::vector<Failure>>(failuresFile());
        if (kept.empty()) {
            Files::remove(failuresFile());
        } else {
            writeJSON(kept, failuresFile());
        }
    } catch (const Files::FileError&) {
        // Without the lock (no data directory) nothing can be kept: the failures stay in
        // the caller's result.
    }
}

std::optional<std::vector<Failure>> changeFailures(const std::vector<std::string>& replaced,
                                                   const std::vector<Failure>& added) {
    std::set<std::string> gone(replaced.begin(), replaced.end());
    // The paths of `added` count as replaced too, so a path never keeps its old entry beside the
    // new one. With "/a" and "/b" stored, `replaced` holding "/a" and `added` holding a permission
    // failure for "/b", both old entries go and the new "/b" is the one written.
    for (const Failure& f : added) gone.insert(f.path);
    std::vector<Failure> now;
    try {
        // Held from the read to the write, so another caller taking this lock cannot change the
        // list in between and have its change overwritten.
        const Files::FileLock held = Files::FileLock::acquire(failuresLock());
        for (Failure& f :
             VantorStore::readDocumentForChange<std::vector<Failure>>(failuresFile()).value_or(std::vector<Failure>{})) {
            if (!gone.count(f.path)) now.push_back(std::move(f));
        }
        for (const Failure& f : added) {
            if (worthRetrying(f)) now.push_back(f);
        }
        if (now.empty()) {
            Files::remove(failuresFile());
        } else {
            writeJSON(now, failuresFile());
        }
    } catch (const Files::FileError&) {
        return std::nullopt;  // without the lock nothing is kept
    }
    // Runs after the write, so it trims the answer and not the file. An empty list therefore means
    // nothing is left to show, while nullopt means the change was not stored.
    std::erase_if(now, [](const Failure& f) { return !exists(f.path); });
    return now;
}

}  // namespace Uninstall
