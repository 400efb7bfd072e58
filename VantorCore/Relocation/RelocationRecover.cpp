// Finishing or undoing what the journal says an interrupted move, restore or watch left
// half done. A move is undone until its link stands over a copy that still compares
// equal, and finished from there on; a restore is finished once its copy was verified,
// and undone while that is not known.

#include "VantorCore/Relocation/RelocationSteps.hpp"

#include "Platform/Files.hpp"

#include <cstdio>
#include <unistd.h>

namespace Relocation {

namespace Steps {

namespace {

std::string recoverMove(const Journal& j, const std::string& home) {
    const Record& r = j.record;
    const std::string aside = r.source + ".vantor-moving";
    bool finish = j.step == "clean";
    if (j.step == "link" && linksTo(r.source, r.destination)) {
        finish = !Files::exists(aside) || !difference(aside, r.destination);
    }
    if (!finish) {
        undoMove(r, home);
        return "undid the move of " + r.source;
    }
    putRecord(r);
    removeTree(aside, home);
    return "finished the move of " + r.source;
}

// A restore is finished only from a copy that still compares equal to the disk's: a
// copy beside the folder is swapped in when it is whole, and the disk's copy goes only
// when the folder brought back matches it. Whatever else the journal finds, the disk's
// copy and its record stay.
std::string recoverRestore(const Journal& j, const std::string& home, const Tools& tools) {
    const Record& r = j.record;
    const std::string back = r.source + ".vantor-back";
    const std::string undone = "undid the restore of " + r.source;
    if (j.step == "copy" || j.step == "keep-disk") {
        removeTree(back, home);
        putLinkBack(r);
        return undone;
    }
    if (j.step == "clean") {
        // The folder brought back was compared before this step was written.
        removeDiskCopy(r, home);
        return "finished the restore of " + r.source;
    }
    bool compared = false;
    if (Files::exists(back)) {
        if (!isRealFolder(back) || difference(r.destination, back)) {
            removeTree(back, home);
            putLinkBack(r);
            return undone + " (the copy beside it was not whole)";
        }
        try {
            swapBack(r, home, tools);
        } catch (const Failure& e) {
            return undone + ": " + e.what();
        }
        compared = true;
    }
    if (std::optional<std::string> kept = finishRestore(r, home, compared)) {
        return isRealFolder(r.source) ? "kept the copy at " + r.destination + " of " + r.source + ": " + *kept
                                      : undone + ": " + *kept;
    }
    return "finished the restore of " + r.source;
}

std::string recoverWatch(const Journal& j, const std::string& home) {
    Record r = j.record;
    if (j.operation == "watch-link") {
        const std::string temporary = r.source + ".vantor-temporary";
        if (linksTo(r.source, r.destination)) {
            r.fallback = false;
            putRecord(r);
            removeTree(temporary, home);
        } else if (!Files::exists(r.source) && Files::exists(temporary)) {
            ::rename(temporary.c_str(), r.source.c_str());
        }
    } else if (!Files::exists(r.source)) {
        ::symlink(r.destination.c_str(), r.source.c_str());
    } else if (isRealFolder(r.source)) {
        r.fallback = true;
        putRecord(r);
    }
    syncParent(r.source);
    return "settled the watch of " + r.source;
}

}  // namespace

std::string recoverLocked(const Tools& tools) {
    std::optional<Journal> journal = readJournal();
    if (!journal) return {};
    const std::string home = Relocation::home();
    std::string done;
    if (journal->operation == "move") done = recoverMove(*journal, home);
    else if (journal->operation == "restore") done = recoverRestore(*journal, home, tools);
    else done = recoverWatch(*journal, home);
    clearJournal();
    return done;
}

}  // namespace Steps

std::string recover(const Tools& tools) {
    Files::FileLock lock = Steps::lockRecords();
    return Steps::recoverLocked(tools);
}

}  // namespace Relocation
