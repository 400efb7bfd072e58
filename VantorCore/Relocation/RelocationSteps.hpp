#pragma once
// What move, restore and watch share: the lock over the records, the crash journal
// beside them, removals through the tree remover, syncing, and the mount checks. Used
// only inside the relocation core.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/FileLock.hpp"

#include <optional>
#include <string>

namespace Relocation::Steps {

// The unfinished operation: what it is, how far it got, and the record it works on.
// Written and synced before each step that cannot be taken back.
struct Journal {
    std::string operation;  // "move", "restore", "watch-link", "watch-fallback"
    std::string step;       // see each operation
    Record record;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("operation", self.operation)("step", self.step)("record", self.record);
    }
};

fs::path journalFile();  // relocation-journal.json beside the records
fs::path lockFile();     // the records file's name with ".lock"

// The writers' lock; throws Failure (refused) when it cannot be taken.
Files::FileLock lockRecords();
// The watch's: nothing when another process holds it.
std::optional<Files::FileLock> tryLockRecords();

std::optional<Journal> readJournal();
// Writes the entry and syncs it and its folder before returning.
void writeJournal(const Journal& entry);
void clearJournal();

// The records file read for a change: one that does not decode is set aside first.
std::vector<Record> recordsForChange();
// Drops the record of the same source, appends `record`, saves.
void putRecord(const Record& record);
void dropRecord(const std::string& source);

// Removes `path` and everything below it with the tree remover, rooted at the
// per-machine folder on a disk, else at `home` when the path lies below it, else at its
// parent. Failures, and the mount points left alone, are returned, never thrown.
std::vector<std::string> removeTree(const std::string& path, const std::string& home);
// Removes the emptied folders above a removed copy, up to the per-machine folder.
void pruneEmptyFolders(const std::string& removed);

// Syncs the folder that holds `path`, so a rename or link in it is durable.
void syncParent(const std::string& path);
// Syncs the file system holding `path`.
void syncFileSystem(const std::string& path);

// The first mount point at `folder` or below it; nothing when it holds no other mount.
std::optional<std::string> mountInside(const std::string& folder);
// True when a file system is mounted exactly at `path` now.
bool isMountPoint(const std::string& path);
// The disk a destination lies on: the folder above the per-machine folder; nothing for
// a destination outside one.
std::optional<std::string> diskOf(const std::string& destination);
// True when every folder above `path` is a real folder (no link on the way).
bool parentsAreReal(const std::string& path);
// Makes the folders of `relative` below `root` (0755), never through a link.
void makeFoldersBelow(const std::string& root, const std::string& relative);

// Appends to the action log unless TAVRIN_RELOCATIONS_FILE is present.
void logAction(const std::string& actor, const std::string& kind, const std::string& name, const std::string& detail);
bool usesScratchRecords();

// Tells the caller's observer that `step` is done.
void reached(const Tools& tools, std::string_view step);

// "The DISK has FREE free, NEEDED needed": what is free rounded down and what is needed
// rounded up, so the shortfall shows.
[[noreturn]] void refuseForSpace(const std::string& disk, std::int64_t free, std::int64_t needed);

[[noreturn]] void refuse(const std::string& text);
// Refuses with "in use by NAMES; quit it first" when any process is named.
void refuseUsers(const std::vector<std::string>& names);

// How long a folder may take to measure.
inline constexpr double measureLimit = 600;

// Puts a moved folder back under its own name (the link goes) and removes the copy;
// errors are ignored, as this follows a failure or an interruption.
void undoMove(const Record& record, const std::string& home);
// Puts the link (or the stand-in set aside as ".vantor-temporary") back when nothing
// holds the folder's name.
void putLinkBack(const Record& record);
// Swaps the verified ".vantor-back" copy for the link or stand-in folder; safe to run
// again. Tells "unlinked" once the link or stand-in is gone. When the copy cannot take
// the name, the link goes back, the journal says "keep-disk" (told as "keeping-disk"),
// the copy beside the folder is removed, and linkFailed is thrown.
void swapBack(const Record& record, const std::string& home, const Tools& tools);
// After the swap: when the folder brought back is a real folder that compares equal to
// the disk's copy (`compared`: the swapped-in copy was compared in full before the
// swap, so a look at what changed since is enough), the journal says "clean" and the
// record and the disk's copy go. Otherwise the disk's copy stays, and so does the record
// unless the folder is back; the reason is returned.
std::optional<std::string> finishRestore(const Record& record, const std::string& home, bool compared);
// Drops the record and removes the disk's copy with its emptied folders, and the
// stand-in set aside for the swap.
void removeDiskCopy(const Record& record, const std::string& home);
// True when `path` is a symbolic link whose target text is `target`.
bool linksTo(const std::string& path, const std::string& target);

// The finishing or undoing of a journal entry; the lock is held by the caller.
std::string recoverLocked(const Tools& tools);

}  // namespace Relocation::Steps
