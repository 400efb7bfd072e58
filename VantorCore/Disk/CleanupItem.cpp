/*
 * Copies a target's texts and removal settings into a new item with the found paths, then marks
 * the item skipped if one of the target's busy programs is running.
 */
#include "VantorCore/Disk/CleanupItem.hpp"

namespace Cleanup {

Item item(const Target& target, const std::vector<std::string>& paths, const std::set<std::string>& running) {
    Item made;
    made.id = target.id;
    made.title = target.title;
    made.titleRu = target.titleRu;
    made.paths = paths;
    made.removal = target.removal;
    made.after = target.after;
    made.afterRu = target.afterRu;
    made.recommended = target.recommended;
    for (const std::string& name : target.busy) {  // std::set: ascending
        if (!running.count(name)) continue;
        made.skipped = name + " is running";
        made.skippedRu = "сейчас работает " + name;
        // One match is enough: with busy names a and b both running, the item names a.
        break;
    }
    return made;
}

}  // namespace Cleanup
