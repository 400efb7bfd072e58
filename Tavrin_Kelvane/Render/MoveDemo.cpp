/*
 * Builds the move pictures' records from literals and the caller's time, without looking at a disk
 * or folder. The lists are tied together by ids and by the one volume name.
 */
#include "Tavrin_Kelvane/Render/MoveDemo.hpp"

namespace Render::MoveDemo {

namespace {

// The one is 64 bits wide so that the products below are too: 2000 * gib is 2,147,483,648,000, far
// beyond 32 bits.
constexpr std::int64_t gib = std::int64_t{1} << 30;
constexpr const char* volume = "Samsung T7";

Relocation::Record record(std::string id, std::string title, std::string source, std::string destination,
                          std::int64_t bytes, bool regrows, bool fallback, Date now) {
    return Relocation::Record{std::move(id), std::move(title), std::move(source), std::move(destination), volume,
                              bytes, now, regrows, fallback};
}

}  // namespace

Relocation::Disk disk() { return Relocation::Disk{"/media/SSD", volume, 2000 * gib, 1700 * gib, "ext4", false, {}}; }

// The backups have no size, and the text in their last field says why; the other three have a size
// and leave that text empty.
std::vector<Relocation::Candidate> candidates() {
    return {
        {"xcode-derived-data", "Xcode DerivedData", "~/Library/Developer/Xcode/DerivedData", 42 * gib, true, {}},
        {"huggingface-models", "AI models (Hugging Face)", "~/.cache/huggingface", 9 * gib, false, {}},
        {"npm-cache", "npm cache", "~/.npm", 2 * gib, true, {}},
        {"iphone-backups", "iPhone and iPad backups", "~/Library/Application Support/MobileSync/Backup", std::nullopt,
         false, "needs permission to read this folder"},
    };
}

// These must be ids from candidates(), here the rows of 42 and 9 GiB; renaming an id there means
// renaming it here.
std::set<std::string> selection() { return {"xcode-derived-data", "huggingface-models"}; }

Relocation::Record movedFolder(Date now) {
    return record("xcode-archives", "Xcode archives", "~/Library/Developer/Xcode/Archives", "/media/Away/x", 18 * gib,
                  false, false, now);
}

// Source and size stay empty and zero here, unlike in movedFolder. The two flags are regrows, then
// fallback, both set only for the npm cache.
std::vector<Relocation::Record> awayFolders(Date now) {
    return {
        record("xcode-archives", "Xcode archives", "", "/media/Away/a", 0, false, false, now),
        record("npm-cache", "npm cache", "", "/media/Away/b", 0, true, true, now),
    };
}

}  // namespace Render::MoveDemo
