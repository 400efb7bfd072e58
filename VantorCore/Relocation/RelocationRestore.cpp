// Bringing a moved folder back: copy it beside the link, sync, compare, swap it for the
// link (or the stand-in folder), and only then, once the folder brought back still
// compares equal to the disk's copy, drop the record and that copy.

#include "VantorCore/Relocation/RelocationSteps.hpp"

#include "Platform/Files.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Relocation {

using namespace Steps;

namespace {

std::int64_t freeOnVolumeOf(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(DiskPlaces::parentOf(path).c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

}  // namespace

namespace Steps {

void putLinkBack(const Record& record) {
    if (Files::exists(record.source)) return;
    const std::string temporary = record.source + ".vantor-temporary";
    if (Files::exists(temporary)) ::rename(temporary.c_str(), record.source.c_str());
    else ::symlink(record.destination.c_str(), record.source.c_str());
    syncParent(record.source);
}

// The place of the folder once the copy is verified: the link or the stand-in goes,
// the copy takes its name. Safe to run again after an interruption. When the copy
// cannot take the name, the journal says first that the disk's copy is the one kept;
// only then does the copy beside the folder go, so an interruption while it is removed
// never leaves a part of it to be taken for the whole.
void swapBack(const Record& record, const std::string& home, const Tools& tools) {
    const std::string back = record.source + ".vantor-back";
    const std::string temporary = record.source + ".vantor-temporary";
    if (Files::exists(back)) {
        if (isLink(record.source)) ::unlink(record.source.c_str());
        else if (isRealFolder(record.source) && record.fallback) ::rename(record.source.c_str(), temporary.c_str());
        reached(tools, "unlinked");
        if (::rename(back.c_str(), record.source.c_str()) != 0) {
            const std::string reason = TreeRemover::reason(errno);
            putLinkBack(record);
            writeJournal({"restore", "keep-disk", record});
            reached(tools, "keeping-disk");
            removeTree(back, home);
            clearJournal();
            throw Failure(Failure::Kind::linkFailed, "could not put it back: " + reason);
        }
        syncParent(record.source);
    }
    if (Files::exists(temporary)) removeTree(temporary, home);
}

std::optional<std::string> finishRestore(const Record& record, const std::string& home, bool compared) {
    if (!isRealFolder(record.source)) {
        putLinkBack(record);
        return record.source + " is not the folder brought back";
    }
    const std::optional<std::string> different =
        compared ? changedSince(record.destination, record.source) : difference(record.destination, record.source);
    if (different) {
        // The folder is back, and newer or other than the copy: the record goes, the copy stays.
        dropRecord(record.source);
        return "it differs from the copy on the disk (" + *different + ")";
    }
    writeJournal({"restore", "clean", record});
    removeDiskCopy(record, home);
    return std::nullopt;
}

void removeDiskCopy(const Record& record, const std::string& home) {
    dropRecord(record.source);
    if (Files::exists(record.destination)) {
        removeTree(record.destination, home);
        pruneEmptyFolders(record.destination);
    }
    const std::string temporary = record.source + ".vantor-temporary";
    if (Files::exists(temporary)) removeTree(temporary, home);
}

}  // namespace Steps

void restore(const Record& given, const std::string& actor, const Tools& tools) {
    Files::FileLock lock = lockRecords();
    recoverLocked(tools);
    const std::string home = Relocation::home();

    std::optional<Record> found;
    for (const Record& r : records()) {
        if (r.source == given.source) found = r;
    }
    if (!found) refuse(given.source + " is not recorded as moved; nothing was changed");
    const Record record = *found;

    const std::optional<std::string> disk = diskOf(record.destination);
    if (!Files::exists(record.destination) || (disk && !isMountPoint(*disk))) refuse("connect " + record.volumeName + " first");

    const bool standIn = record.fallback && isRealFolder(record.source);
    if (!linksTo(record.source, record.destination) && !standIn) {
        refuse(record.source + " is neither the link nor the stand-in folder; nothing was changed");
    }
    const std::string back = record.source + ".vantor-back";
    for (const std::string& inTheWay : {back, record.source + ".vantor-temporary"}) {
        if (Files::exists(inTheWay)) refuse(inTheWay + " is in the way; nothing was changed");
    }
    if (std::optional<std::string> mount = mountInside(record.destination)) {
        refuse(record.destination + " holds another file system (" + *mount + "); nothing was changed");
    }

    const std::int64_t free = usesScratchRecords() ? std::numeric_limits<std::int64_t>::max() : freeOnVolumeOf(record.source);
    const std::int64_t kib = folderSizeWithDu(record.destination, measureLimit).value_or(record.bytes / 1024);
    const std::int64_t bytes = kib * 1024;
    // The folder and room to spare.
    const std::int64_t needed = bytes + 2'000'000'000;
    if (free < needed) refuseForSpace("the Mac", free, needed);

    std::vector<std::string> names = users(record.destination, tools.proc);
    if (standIn) {
        for (std::string& n : users(record.source, tools.proc)) names.push_back(std::move(n));
    }
    refuseUsers(names);

    writeJournal({"restore", "copy", record});
    reached(tools, "journal");
    try {
        copyTree(record.destination, back, tools.copier);
    } catch (const Failure&) {
        removeTree(back, home);
        clearJournal();
        throw;
    }
    reached(tools, "copied");
    if (std::optional<std::string> different = difference(record.destination, back)) {
        removeTree(back, home);
        clearJournal();
        throw Failure(Failure::Kind::mismatch, "the copy differs (" + *different + "); nothing was changed");
    }
    reached(tools, "compared");

    writeJournal({"restore", "swap", record});
    swapBack(record, home, tools);
    reached(tools, "swapped");

    const std::optional<std::string> kept = finishRestore(record, home, true);
    clearJournal();
    if (kept) {
        throw Failure(Failure::Kind::mismatch,
                      record.source + " is back, but " + *kept + "; the copy at " + record.destination + " was kept");
    }
    reached(tools, "cleaned");
    logAction(actor, "moved_back", record.title, std::to_string(bytes / 1048576) + " MB \xE2\x86\x90 " + record.volumeName);
}

}  // namespace Relocation
