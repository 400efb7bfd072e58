// Moving a folder to a disk: copy, sync, compare, set the folder aside, check it again,
// link, record, and only then remove the set-aside folder. The journal says how far it
// got, so an interrupted move is finished or undone by the next operation.

#include "VantorCore/Relocation/RelocationSteps.hpp"

#include "Platform/Files.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace Relocation {

using namespace Steps;

namespace {

// Puts a folder on a disk and leaves a symbolic link in its place. move() holds the records lock
// throughout, settles any interrupted operation, and makes its refusals before the journal is
// written. Each stage is journaled before it starts, so recoverLocked() can tell what may have
// happened. Failures in copying, comparing, setting aside or linking go through rollBack(), which
// clears the journal only after undoMove(), so an interrupted undo is taken up again.
void rollBack(const Record& record, const std::string& home) {
    undoMove(record, home);
    clearJournal();
}

}  // namespace

namespace Steps {

// Serves both rollBack() and recovery, so it looks at what is on disk instead of assuming a step
// was reached. The link goes first because it occupies the name the folder needs; the rename is
// skipped when the original never left its place.
void undoMove(const Record& record, const std::string& home) {
    const std::string aside = record.source + ".vantor-moving";
    if (isLink(record.source)) ::unlink(record.source.c_str());
    if (!Files::exists(record.source) && Files::exists(aside)) {
        ::rename(aside.c_str(), record.source.c_str());
        syncParent(record.source);
    }
    removeTree(record.destination, home);
}

}  // namespace Steps

Record move(const std::string& id, const std::string& title, const std::string& source, const std::optional<Disk>& disk,
            const std::optional<std::string>& destinationRoot, bool regrows, const std::string& actor,
            const std::string& home, const Tools& tools) {
    Files::FileLock lock = lockRecords();
    // Must come before anything is journaled, since a new journal would replace the one describing
    // unfinished work. recover() would not do here: it takes the lock that is already held.
    recoverLocked(tools);

    if (!isRealFolder(source) || !parentsAreReal(source)) refuse(source + " is not a folder here");
    // These are the names that moves, restores and the watch use beside the folder. undoMove()
    // would take a leftover ".vantor-moving" for the original, so none may exist beforehand.
    for (const char* suffix : {".vantor-moving", ".vantor-back", ".vantor-temporary"}) {
        if (Files::exists(source + suffix)) refuse(source + suffix + " is in the way; nothing was changed");
    }
    if (std::optional<std::string> mount = mountInside(source)) {
        refuse(source + " holds another file system (" + *mount + "); nothing was changed");
    }
    for (const Record& r : records()) {
        // The added slash keeps siblings apart: with /home/u/a moved, /home/u/a/b and /home/u are
        // refused, but /home/u/ab is not.
        if (source.starts_with(r.source + "/") || r.source.starts_with(source + "/")) {
            refuse("inside or around a folder already moved");
        }
    }
    const std::int64_t bytes = size(source, measureLimit);
    if (disk) {
        if (disk->problem) refuse(disk->name + ": " + *disk->problem);
        if (!isMountPoint(disk->path)) refuse("connect " + disk->name + " first");
        // The size plus a tenth plus 1 GB: a folder of 10,000,000,000 bytes needs 12,000,000,000
        // free.
        const std::int64_t needed = bytes + bytes / 10 + 1'000'000'000;
        if (disk->freeBytes < needed) refuseForSpace(disk->name, disk->freeBytes, needed);
    } else if (!destinationRoot) {
        refuse("no disk was chosen");
    }
    refuseUsers(users(source, tools.proc));

    Record record;
    record.id = id;
    record.title = title;
    record.source = source;
    record.destination = destinationRoot ? *destinationRoot + "/" + DiskPlaces::lastComponent(source)
                                         : destination(source, disk->path, home);
    record.volumeName = disk ? disk->name : destinationRoot.value_or("");
    record.bytes = bytes;
    record.date = Clock::now();
    record.regrows = regrows;

    const std::string root = disk ? disk->path : *destinationRoot;
    // The part of the destination under the root: "/mnt/usb/x/Photos" on "/mnt/usb" gives
    // "x/Photos", so "x" is made. The copy creates the last folder itself.
    const std::string below = record.destination.substr(root.size() + 1);
    if (DiskPlaces::parentOf(below) != "") makeFoldersBelow(root, DiskPlaces::parentOf(below));

    // Written before the first byte is copied, so that recovery knows which partial copy to
    // remove.
    writeJournal({"move", "copy", record});
    reached(tools, "journal");
    try {
        copyTree(source, record.destination, tools.copier);
    } catch (const Failure&) {
        rollBack(record, home);
        throw;
    }
    reached(tools, "copied");
    if (std::optional<std::string> different = difference(source, record.destination)) {
        rollBack(record, home);
        throw Failure(Failure::Kind::mismatch, "the copy differs from the original (" + *different + "); nothing was changed");
    }
    reached(tools, "compared");

    const std::string aside = source + ".vantor-moving";
    // Journaled ahead of the rename: if the process stops between the two, undoMove() finds the
    // source still in place and only removes the copy.
    writeJournal({"move", "set-aside", record});
    if (::rename(source.c_str(), aside.c_str()) != 0) {
        // Taken before rollBack(), whose own system calls may overwrite errno.
        const std::string reason = TreeRemover::reason(errno);
        rollBack(record, home);
        throw Failure(Failure::Kind::linkFailed, "could not set the original aside: " + reason);
    }
    syncParent(source);
    reached(tools, "set-aside");
    // Whatever wrote into the folder after the first look has written into the set-aside
    // folder: look again before the copy takes its place.
    try {
        refuseUsers(users(aside, tools.proc));
    } catch (const Failure&) {
        rollBack(record, home);
        throw;
    }
    // Compares everything except file contents, which difference() has already read. A file
    // rewritten in the meantime normally shows by its size or modification time.
    if (std::optional<std::string> different = changedSince(aside, record.destination)) {
        rollBack(record, home);
        throw Failure(Failure::Kind::mismatch, "the copy differs from the original (" + *different + "); nothing was changed");
    }
    reached(tools, "checked");

    // From this step on, recovery may finish the move, but only if the link stands and a set-aside
    // folder that still exists equals the copy in full.
    writeJournal({"move", "link", record});
    if (::symlink(record.destination.c_str(), source.c_str()) != 0) {
        const std::string reason = TreeRemover::reason(errno);
        rollBack(record, home);
        throw Failure(Failure::Kind::linkFailed, "could not create the link: " + reason);
    }
    syncParent(source);
    reached(tools, "linked");
    // The record is stored before the original is deleted, and before "clean" is journaled,
    // because recovery takes "clean" as leave to delete without comparing again.
    putRecord(record);
    reached(tools, "recorded");

    writeJournal({"move", "clean", record});
    removeTree(aside, home);
    clearJournal();
    reached(tools, "cleaned");
    // Whole units of 1,048,576 bytes, rounded down: 5,000,000 bytes are logged as 4 MB.
    logAction(actor, "moved", title, std::to_string(bytes / 1048576) + " MB \xE2\x86\x92 " + record.volumeName);
    return record;
}

}  // namespace Relocation
