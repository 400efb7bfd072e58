#pragma once
// The cleanup engine's records: how an item goes, the catalogue's targets, and one item
// of a preview with what would be removed, how, and what happens after.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Cleanup {

enum class Removal {
    contents,  // "contents": the folders' contents go, the folders stay
    delete_,   // "delete"
    trash,     // "trash"
    command,   // "command": a tool of its own removes it
    admin,     // "admin": needs the owner's password
};

std::string_view rawValue(Removal removal);
std::optional<Removal> removalFrom(std::string_view raw);

// One entry of the catalogue; in memory only.
struct Target {
    std::string id;
    std::string title;                 // English
    std::string titleRu;
    std::vector<std::string> folders;  // with a leading "~"; empty when a finder supplies paths
    Removal removal = Removal::contents;
    std::string after;                 // English: what happens after removal
    std::string afterRu;
    bool recommended = false;
    std::set<std::string> busy;        // process names; while one runs the item is skipped
};

struct Item {
    std::string id;
    std::string title;               // English
    std::string titleRu;
    std::vector<std::string> paths;  // what the removal acts on, home expanded
    std::optional<std::int64_t> bytes;  // absent until measured
    Removal removal = Removal::delete_;
    std::string after;               // English: what happens after removal
    std::string afterRu;
    bool recommended = false;
    std::optional<std::string> skipped;    // English: why it is not removed now
    std::optional<std::string> skippedRu;
    std::optional<std::string> command;  // for an admin removal: the terminal command that does it

    friend bool operator==(const Item&, const Item&) = default;
};

}  // namespace Cleanup
