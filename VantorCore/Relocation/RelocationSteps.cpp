// The pieces move, restore and watch share: lock, journal, removals, syncing and mounts.

#include "VantorCore/Relocation/RelocationSteps.hpp"

#include "Platform/Environment.hpp"
#include "Platform/Files.hpp"
#include "Platform/Mounts.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/SizeText.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Relocation::Steps {

namespace {

// The path must be a folder: O_DIRECTORY makes the open fail on anything else, and then nothing is
// synced. Errors are not reported. Syncing a folder is what makes the names created, renamed or
// removed in it durable.
void syncPath(const std::string& path, bool wholeFileSystem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) return;
    if (wholeFileSystem) ::syncfs(fd);
    else ::fsync(fd);
    ::close(fd);
}

bool isMachineFolder(std::string_view name) {
    return name.starts_with(machineFolderPrefix) || name.starts_with(formerMachineFolderPrefix);
}

// The per-machine folder that `path` lies in, and the rest of the path below it.
std::optional<std::pair<std::string, std::string>> splitAtMachineFolder(const std::string& path) {
    // Expects an absolute path, so the search starts after the first slash. The match nearest the
    // root wins: if "M" is a per-machine folder, "/media/d/M/a/b" splits into "/media/d/M" and
    // "a/b", and "/media/d/M" itself gives an empty rest.
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (isMachineFolder(std::string_view(path).substr(start, end - start))) {
            if (end >= path.size()) return std::pair(path, std::string());
            return std::pair(path.substr(0, end), path.substr(end + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

fs::path journalFile() { return recordsFile().parent_path() / "relocation-journal.json"; }

fs::path lockFile() {
    const fs::path file = recordsFile();
    return file.parent_path() / (file.filename().string() + ".lock");
}

// The caller must keep the returned lock for the whole operation, as restore does with its local,
// because the journal and the records are both changed under it. A lock error becomes a refusal,
// so callers handle one kind of failure.
Files::FileLock lockRecords() {
    VantorStore::ensureDirectory(VantorStore::directory());
    try {
        return Files::FileLock::acquire(lockFile());
    } catch (const Files::FileError& e) {
        refuse(std::string("the records of moved folders cannot be locked: ") + e.what());
    }
}

std::optional<Files::FileLock> tryLockRecords() {
    try {
        return Files::FileLock::tryAcquire(lockFile());
    } catch (const Files::FileError&) {
        // A lock that fails with an error looks to the caller like one held elsewhere: there is no
        // lock, so no change may be made.
        return std::nullopt;
    }
}

std::optional<Journal> readJournal() { return VantorStore::readDocumentForChange<Journal>(journalFile()); }

// Throws when the entry cannot be written, which stops the caller before the step the entry
// announces. In restore, for example, no copying starts without the "copy" entry.
void writeJournal(const Journal& entry) {
    std::optional<std::string> bytes = Json::toJson(entry, Json::Form::store, true);
    if (!bytes || !Files::writeAtomically(journalFile(), *bytes + "\n", 0600)) {
        refuse("the relocation journal cannot be written: " + TreeRemover::reason(errno));
    }
    syncPath(journalFile().parent_path().string(), false);
}

void clearJournal() {
    Files::remove(journalFile());
    // Without this sync a crash could bring the removed entry back, and the next recovery would
    // act on an operation that had already ended.
    syncPath(journalFile().parent_path().string(), false);
}

std::vector<Record> recordsForChange() {
    return VantorStore::readDocumentForChange<std::vector<Record>>(recordsFile()).value_or(std::vector<Record>{});
}

// Reads, changes and saves the whole list, so the lock must be held or another writer's change
// could be lost. A source has one record afterwards, placed at the end.
void putRecord(const Record& record) {
    std::vector<Record> list = recordsForChange();
    std::erase_if(list, [&](const Record& r) { return r.source == record.source; });
    list.push_back(record);
    saveRecords(list);
}

void dropRecord(const std::string& source) {
    std::vector<Record> list = recordsForChange();
    const std::size_t before = list.size();
    std::erase_if(list, [&](const Record& r) { return r.source == source; });
    // An unknown source leaves the file untouched, so the call can be repeated when an interrupted
    // operation is finished later.
    if (list.size() != before) saveRecords(list);
}

std::vector<std::string> removeTree(const std::string& path, const std::string& home) {
    // A per-machine folder given as the path itself has an empty rest and falls through to the
    // roots below.
    if (auto split = splitAtMachineFolder(path); split && !split->second.empty()) {
        return TreeRemover::removeTree(split->first, split->second).texts();
    }
    // An empty home must be ruled out, since the prefix would then be "/" and match every absolute
    // path. With home "/home/u", "/home/u/Music/x" is removed as "Music/x" below the home.
    if (!home.empty() && path.starts_with(home + "/"))
        return TreeRemover::removeTree(home, path.substr(home.size() + 1)).texts();
    return TreeRemover::removeTree(DiskPlaces::parentOf(path), DiskPlaces::lastComponent(path)).texts();
}

// Climbs from the parent of the removed copy and stops at the first folder that is not empty.
// After "/media/d/M/Music/Old" it tries "/media/d/M/Music", then the per-machine folder
// "/media/d/M", and goes no higher.
void pruneEmptyFolders(const std::string& removed) {
    std::string folder = DiskPlaces::parentOf(removed);
    while (!folder.empty() && folder != "/") {
        if (!splitAtMachineFolder(folder)) return;
        DIR* listing = ::opendir(folder.c_str());
        if (!listing) return;
        bool empty = true;
        while (dirent* e = ::readdir(listing)) {
            const std::string_view name = e->d_name;
            // A .DS_Store does not count as content; it is deleted before rmdir, which would
            // otherwise fail on it.
            if (name == "." || name == ".." || name == ".DS_Store") continue;
            empty = false;
            break;
        }
        ::closedir(listing);
        if (!empty) return;
        ::unlink((folder + "/.DS_Store").c_str());
        // rmdir takes away empty folders only, so something added since the listing keeps its
        // folder and ends the climb.
        if (::rmdir(folder.c_str()) != 0) return;
        if (isMachineFolder(DiskPlaces::lastComponent(folder))) return;
        folder = DiskPlaces::parentOf(folder);
    }
}

// The target is not followed, so a link to a disk that is not connected still matches. Anything
// that is not a link gives an error and thus false.
bool linksTo(const std::string& path, const std::string& target) {
    std::error_code error;
    const fs::path found = fs::read_symlink(path, error);
    return !error && found.string() == target;
}

void syncParent(const std::string& path) { syncPath(DiskPlaces::parentOf(path), false); }
void syncFileSystem(const std::string& path) { syncPath(path, true); }

std::optional<std::string> mountInside(const std::string& folder) {
    std::optional<std::vector<Mounts::Entry>> table = Mounts::read("/proc");
    if (!table) return std::nullopt;
    for (const Mounts::Entry& e : *table) {
        if (DiskPlaces::under(e.mountPoint, folder)) return e.mountPoint;
    }
    return std::nullopt;
}

bool isMountPoint(const std::string& path) {
    std::optional<std::vector<Mounts::Entry>> table = Mounts::read("/proc");
    // An unreadable mount table counts as not mounted, which makes restore ask for the disk
    // instead of copying from a bare folder.
    if (!table) return false;
    const std::string normal = fs::path(path).lexically_normal().string();
    return std::any_of(table->begin(), table->end(), [&](const Mounts::Entry& e) { return e.mountPoint == normal; });
}

std::optional<std::string> diskOf(const std::string& destination) {
    auto split = splitAtMachineFolder(destination);
    if (!split) return std::nullopt;
    return DiskPlaces::parentOf(split->first);
}

bool parentsAreReal(const std::string& path) {
    const std::string parent = DiskPlaces::parentOf(path);
    std::error_code error;
    const fs::path real = fs::canonical(parent, error);
    // Resolving the links changes the text if a folder on the way is a link, so equal texts mean
    // there is none. A missing parent gives false; `path` itself is not examined.
    return !error && real.string() == fs::path(parent).lexically_normal().string();
}

// Goes down one open folder at a time, so each name is made and opened relative to the folder just
// reached. Failure is not reported: the walk stops and the remaining folders are not made.
void makeFoldersBelow(const std::string& root, const std::string& relative) {
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    while (dir >= 0 && start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        ::mkdirat(dir, name.c_str(), 0755);
        // mkdirat's result is ignored because the folder may already exist; this open decides. A
        // link or a plain file in its place yields -1, which ends the loop.
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    if (dir >= 0) ::close(dir);
}

// Besides silencing the action log, this makes restore treat the free space as unlimited.
bool usesScratchRecords() { return Environment::variable("TAVRIN_RELOCATIONS_FILE").has_value(); }

void logAction(const std::string& actor, const std::string& kind, const std::string& name, const std::string& detail) {
    if (usesScratchRecords()) return;
    VantorStore::log(VantorStore::Action{Clock::now(), actor, kind, 0, name, detail});
}

void reached(const Tools& tools, std::string_view step) {
    if (tools.afterStep) tools.afterStep(step);
}

void refuseForSpace(const std::string& disk, std::int64_t free, std::int64_t needed) {
    refuse(disk + " has " + Text::sizeText(free, Text::Rounding::down) + " free, " +
           Text::sizeText(needed, Text::Rounding::up) + " needed");
}

void refuse(const std::string& text) { throw Failure(Failure::Kind::refused, text); }

void refuseUsers(const std::vector<std::string>& names) {
    // Returning normally means nobody uses the folder and the caller may go on. The "unknown" that
    // users() gives for an empty process list is a name too, so it refuses.
    if (names.empty()) return;
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    refuse("in use by " + joined + "; quit it first");
}

}  // namespace Relocation::Steps
