#pragma once
// Moving big folders of the owner's home to an external disk and back: the catalogue of
// folders offered, the refusal rules, the disks that can take a move, the records of the
// folders moved (relocations.json), and the move, restore and watch with their crash
// journal. Each operation lives in a file of its own (RelocationRecords,
// RelocationCatalogue, RelocationRefusal, RelocationUsers, RelocationDisks,
// RelocationCopy, RelocationCompare, RelocationJournal, RelocationMove, RelocationRestore,
// RelocationWatch, RelocationSuggestion).

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Relocation {

namespace fs = std::filesystem;

// One folder moved to an external disk, as the records file keeps it.
struct Record {
    std::string id;
    std::string title;
    std::string source;       // the folder's place on this machine
    std::string destination;  // its place on the disk
    std::string volumeName;
    std::int64_t bytes = 0;
    Date date;
    bool regrows = false;
    bool fallback = false;    // an empty folder on this machine stands in while the disk is away

    friend bool operator==(const Record&, const Record&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("source", self.source)("destination", self.destination)(
            "volumeName", self.volumeName)("bytes", self.bytes)("date", self.date)("regrows", self.regrows)(
            "fallback", self.fallback);
    }
};

// One folder of the catalogue, its path relative to the home folder.
struct Target {
    std::string id;
    std::string title;
    std::string path;
    bool regrows = false;
    bool isProtected = false;  // reading it needs the owner's consent on the other system

    friend bool operator==(const Target&, const Target&) = default;
};

// One folder offered for moving.
struct Candidate {
    std::string id;
    std::string title;
    std::string path;
    std::optional<std::int64_t> bytes;
    bool regrows = false;                // a cache that builds again
    std::optional<std::string> blocked;  // why it cannot be moved now

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// One external disk that may take a move.
struct Disk {
    std::string path;
    std::string name;
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;
    std::string format;
    bool encrypted = false;
    std::optional<std::string> problem;  // why it cannot be used

    friend bool operator==(const Disk&, const Disk&) = default;
};

// Why a move or restore did not happen, or what it undid. The text is the whole story.
struct Failure : std::runtime_error {
    enum class Kind { refused, copyFailed, mismatch, linkFailed };
    Failure(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
    Kind kind;
};

// --- Records (RelocationRecords.cpp) ---

// TAVRIN_RELOCATIONS_FILE when present (any value), else relocations.json in the data
// directory.
fs::path recordsFile();
// The records in file order; empty when the file is missing or does not decode whole.
std::vector<Record> records();
std::vector<Record> records(const fs::path& file);
// Replaces the whole file (pretty, sorted keys, atomically); the data directory is made
// first. Failures are silent.
void saveRecords(const std::vector<Record>& list);
void saveRecords(const std::vector<Record>& list, const fs::path& file);

// --- Catalogue and refusals (RelocationCatalogue.cpp, RelocationRefusal.cpp) ---

inline constexpr std::int64_t worthBytes = 200'000'000;
// The current user's home folder.
std::string home();
// The sixteen folders offered, in their order.
const std::vector<Target>& targets();
const Target* target(std::string_view id);
// Where a target lies under `home`: its own path, then the same cache in the desktop's
// cache folder ($XDG_CACHE_HOME) where the two differ and that folder lies in the home.
std::vector<std::string> places(const Target& target, const std::string& home);
// The folders of the catalogue that exist here as real folders and are not moved,
// measured with `du` in parallel within `timeout` seconds each, largest first; those
// measured below worthBytes are left out.
std::vector<Candidate> candidates(const std::string& home, double timeout);
// Why the owner may not move `path`; nothing when it may be moved.
std::optional<std::string> refusal(const std::string& path, const std::string& home);
// `du -sk` × 1024; 0 when it fails or runs out of time.
std::int64_t size(const std::string& path, double timeout);
// The path itself (not followed) is a folder / a symbolic link.
bool isRealFolder(const std::string& path);
bool isLink(const std::string& path);

// --- Users of a folder (RelocationUsers.cpp) ---

// The command names (`comm`) of this user's processes that hold a file of `folder` open,
// have it as working or root folder, run a program from it or map a file of it; sorted,
// without duplicates. "unknown" when <proc> cannot be read.
std::vector<std::string> users(const std::string& folder, const fs::path& proc = "/proc");

// --- Destination (RelocationCatalogue.cpp) ---

// The machine's name for the per-machine folder: PRETTY_HOSTNAME of `machineInfo`, else
// the host name, "/" replaced by "-".
std::string computerName(const fs::path& machineInfo = "/etc/machine-info");
// The per-machine folder's name prefixes, current and former.
inline constexpr std::string_view machineFolderPrefix = "Tavrin Kelvane \xE2\x80\x94 ";
inline constexpr std::string_view formerMachineFolderPrefix = "Tavrin Vantor \xE2\x80\x94 ";
// Where the copy of `source` goes on the disk at `disk`: the per-machine folder, then
// the path relative to home; " 2", " 3", ... appended while that place is taken.
std::string destination(const std::string& source, const std::string& disk, const std::string& home);

// --- Disks (RelocationDisks.cpp) ---

// The external volumes mounted now, each with its problem when it cannot take a move.
std::vector<Disk> disks();
// The disk mounted at `mountPoint` (read-only mounts included); nothing when no file
// system is mounted exactly there.
std::optional<Disk> diskAt(const std::string& mountPoint);

// --- Copy and comparison (RelocationCopy.cpp, RelocationCompare.cpp) ---

// The program that copies: `cp -a -T -- SOURCE DESTINATION`.
inline constexpr const char* defaultCopier = "/usr/bin/cp";
// Copies with `copier`, then syncs the destination's file system. Throws copyFailed
// (the partial copy is left for the caller to remove).
void copyTree(const std::string& source, const std::string& destination, const std::string& copier);
// The first difference between folder `a` and its copy `b`: kind, size, mode, owner,
// modification time, `user.` attributes, link target or contents (the copy read past
// the page cache), or a mount point in either (a bind mount of the same file system
// too), which the walk never goes past; nothing when they are alike. Walks both trees
// once each, holding only the folders on the way.
std::optional<std::string> difference(const std::string& a, const std::string& b);
// The same without reading contents: what a write after a full comparison changes
// (size, modification time, entries) shows here.
std::optional<std::string> changedSince(const std::string& a, const std::string& b);

// --- Move, restore, watch, recover (RelocationMove.cpp, RelocationRestore.cpp, ...) ---

// What the operations run with. `afterStep` is told each step as it is done (the
// journal's step names); tests end the process there.
struct Tools {
    std::string copier = defaultCopier;
    std::function<void(std::string_view step)> afterStep;
    fs::path proc = "/proc";
};

// Moves `source` to `disk` (or into `destinationRoot`), leaves a link in its place and
// records it. Throws Failure.
Record move(const std::string& id, const std::string& title, const std::string& source, const std::optional<Disk>& disk,
            const std::optional<std::string>& destinationRoot, bool regrows, const std::string& actor,
            const std::string& home = Relocation::home(), const Tools& tools = {});
// Brings a moved folder back and drops its record. Throws Failure.
void restore(const Record& record, const std::string& actor, const Tools& tools = {});
// Keeps moved folders usable while their disks come and go; returns the records whose
// disk is away. Skips its changes when another process holds the records.
std::vector<Record> watch(const std::string& actor, const Tools& tools = {});
// Finishes or undoes what an interrupted move, restore or watch left in the journal.
// Returns a line saying what it did; empty when the journal was empty.
std::string recover(const Tools& tools = {});

// --- Agents' proposals (RelocationSuggestion.cpp) ---

struct Suggestion {
    std::string id;
    Date created;
    std::vector<std::string> itemIDs;
    std::string reason;
    std::string status;
    std::vector<std::string> moved;
    std::optional<Date> answeredAt;

    static Suggestion make(std::vector<std::string> itemIDs, std::string reason);

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("created", self.created)("itemIDs", self.itemIDs)("reason", self.reason)("status", self.status)(
            "moved", self.moved)("answeredAt", self.answeredAt);
    }
};

void suggest(const Suggestion& suggestion);
std::vector<Suggestion> pendingSuggestions();
// Files the answered proposal in "moves/done" and removes its pending file. What the
// stored proposal holds beyond the record stays: only the members the answer changed
// are set.
void resolve(const Suggestion& suggestion);
std::optional<Suggestion> suggestion(std::string_view id);
// The monitor's expiry of move proposals (VantorStore::expireStale): stale ones are filed
// "expired", those that do not decode as a Suggestion as they were stored; the oldest live
// one is returned.
std::optional<Suggestion> expireStaleSuggestions(Date now);

}  // namespace Relocation
