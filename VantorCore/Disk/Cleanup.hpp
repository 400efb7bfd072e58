#pragma once
// The cleanup engine's records: how an item goes, the catalogue's targets, one item of a
// preview with what would be removed, how, and what happens after, the outcome of a run,
// the ids the engine can produce, and the two path rules every finder and removal keeps.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <map>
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
// Its raw text; any other text fails decoding.
void jsonEncode(Json::Writer& w, const Removal& removal);
void jsonDecode(const Json::Value& v, Removal& removal);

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

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("titleRu", self.titleRu)("paths", self.paths)("bytes", self.bytes)(
            "removal", self.removal)("after", self.after)("afterRu", self.afterRu)("recommended", self.recommended)(
            "skipped", self.skipped)("skippedRu", self.skippedRu)("command", self.command);
    }
};

// What one run did.
struct Result {
    std::vector<std::string> cleaned;            // ids that went through removal, in order
    std::map<std::string, std::string> skipped;  // id to the English reason
    std::int64_t freedBytes = 0;                 // growth of the free space, never below 0
    std::vector<std::string> errors;             // at most five per item
    std::vector<std::string> leftAlone;          // mount points met inside the items, kept as they are

    friend bool operator==(const Result&, const Result&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("cleaned", self.cleaned)("skipped", self.skipped)("freedBytes", self.freedBytes)("errors", self.errors)(
            "leftAlone", self.leftAlone);
    }
};

// The ids of the fixed catalogue, in its order.
const std::vector<std::string>& fixedIDs();
// The ids of the targets found at preview time, in their order.
const std::vector<std::string>& dynamicIDs();
// True for an id of either list: the only ids taken from outside.
bool isKnownID(std::string_view id);

// Desktop, Documents and Downloads, with a leading "~": looked into only with the
// owner's leave.
const std::vector<std::string>& protectedFolders();

// The home folder with every link in it resolved, so that paths built on it pass the
// safe-path rule; $HOME as given when it cannot be resolved.
std::string home();
// "~" and a leading "~/" replaced by home(); any other path unchanged.
std::string expandHome(std::string_view path);
// A path written below the home folder as the environment names it (HOME unresolved)
// rewritten below home(); other paths unchanged. For folders named by XDG variables,
// which are built on HOME as given.
std::string onResolvedHome(const std::string& path);

// Inside the (resolved) home folder, more than two characters below it, and reached
// without passing a symbolic link anywhere.
bool isSafe(std::string_view path);
bool isSafe(std::string_view path, const std::string& home);
// Equal to or below one of the expanded protected folders; the path is compared as given.
bool isProtected(std::string_view path);

}  // namespace Cleanup
