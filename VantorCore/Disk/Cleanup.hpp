#pragma once
// One item of a cleanup preview: what would be removed, how, and what happens after.
// Only the fields read so far are here; the cleanup preview fills them.

#include <cstdint>
#include <optional>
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

struct Item {
    std::string id;
    std::string title;               // English
    std::vector<std::string> paths;  // what the removal acts on
    std::optional<std::int64_t> bytes;  // absent until measured
    Removal removal = Removal::delete_;
    std::string after;               // English: what happens after removal
    bool recommended = false;
    std::optional<std::string> skipped;  // English: why it is not removed now
    std::optional<std::string> command;  // for an admin removal: the terminal command that does it

    friend bool operator==(const Item&, const Item&) = default;
};

}  // namespace Cleanup
