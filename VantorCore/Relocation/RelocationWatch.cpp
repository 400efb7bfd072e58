// Keeping moved folders usable while their disks come and go: a folder that regrows gets
// an empty stand-in while its disk is away, and its link back when the disk returns.

#include "VantorCore/Relocation/RelocationSteps.hpp"

#include "Platform/Files.hpp"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace Relocation {

using namespace Steps;

namespace {

bool reachable(const Record& r) {
    if (!Files::exists(r.destination)) return false;
    const std::optional<std::string> disk = diskOf(r.destination);
    return !disk || isMountPoint(*disk);
}

void relink(std::vector<Record>& list, Record& r, const std::string& actor, const Tools& tools, const std::string& home) {
    if (isRealFolder(r.source) && !users(r.source, tools.proc).empty()) return;
    const std::string temporary = r.source + ".vantor-temporary";
    if (Files::exists(temporary)) return;
    writeJournal({"watch-link", "relink", r});
    const bool standIn = isRealFolder(r.source);
    if (standIn && ::rename(r.source.c_str(), temporary.c_str()) != 0) {
        clearJournal();
        return;
    }
    if (::symlink(r.destination.c_str(), r.source.c_str()) != 0) {
        if (standIn) ::rename(temporary.c_str(), r.source.c_str());
        clearJournal();
        return;
    }
    syncParent(r.source);
    r.fallback = false;
    saveRecords(list);
    removeTree(temporary, home);
    clearJournal();
    reached(tools, "relinked");
    logAction(actor, "move_linked", r.title, r.volumeName);
}

void standIn(std::vector<Record>& list, Record& r, const std::string& actor, const Tools& tools) {
    writeJournal({"watch-fallback", "stand-in", r});
    ::unlink(r.source.c_str());
    if (::mkdir(r.source.c_str(), 0755) != 0) {
        ::symlink(r.destination.c_str(), r.source.c_str());
        clearJournal();
        return;
    }
    syncParent(r.source);
    r.fallback = true;
    saveRecords(list);
    clearJournal();
    reached(tools, "stood-in");
    logAction(actor, "move_fallback", r.title, r.volumeName);
}

}  // namespace

std::vector<Record> watch(const std::string& actor, const Tools& tools) {
    std::vector<Record> away;
    std::optional<Files::FileLock> lock = tryLockRecords();
    if (!lock) {
        // Another process is changing the records: report, change nothing.
        for (const Record& r : records()) {
            if (!reachable(r)) away.push_back(r);
        }
        return away;
    }
    try {
        recoverLocked(tools);
    } catch (const Failure&) {
        // What cannot be finished now stays in the journal for the next look.
    }
    const std::string home = Relocation::home();
    std::vector<Record> list = records();
    for (Record& r : list) {
        try {
            if (reachable(r)) {
                if (r.fallback) relink(list, r, actor, tools, home);
                continue;
            }
            if (r.regrows && !r.fallback && isLink(r.source)) standIn(list, r, actor, tools);
        } catch (const Failure&) {
            // The journal could not be written: this record stays as it is.
        }
        if (!reachable(r)) away.push_back(r);
    }
    return away;
}

}  // namespace Relocation
