// The move preview agents read: what can be moved to an external disk, which disks can
// take it, and what was moved before.

#include "VantorCore/Compact/CompactOwnerTools.hpp"

#include "VantorCore/Store/Documents.hpp"

#include <set>
#include <system_error>

namespace Compact {

namespace {

// How long each folder of the preview may take to measure, in seconds.
constexpr double measureTimeout = 60;

// The records file as a whole; empty when it is missing or any part does not decode.
std::vector<Relocation::Record> records(const std::filesystem::path& file) {
    return VantorStore::readDocument<std::vector<Relocation::Record>>(file).value_or(
        std::vector<Relocation::Record>{});
}

Table candidate(const Relocation::Candidate& c) {
    Table t{
        {"id", c.id},
        {"title", c.title},
        {"path", c.path},
        {"without_disk", withoutDisk(c)},
    };
    if (c.bytes) t["gb"] = gbValue(*c.bytes);
    if (c.blocked) t["blocked"] = *c.blocked;
    return t;
}

Table disk(const Relocation::Disk& d) {
    Table t{
        {"name", d.name},
        {"path", d.path},
        {"format", d.format},
        {"free_gb", gbValue(d.freeBytes)},
        {"encrypted", d.encrypted},
    };
    if (d.problem) t["cannot_use"] = *d.problem;
    return t;
}

Table moved(const Relocation::Record& r, bool connected) {
    return Table{
        {"id", r.id},
        {"title", r.title},
        {"path", r.source},
        {"disk", r.volumeName},
        {"gb", gbValue(r.bytes)},
        {"disk_connected", connected},
        {"temporary_folder_on_mac", r.fallback},
    };
}

}  // namespace

std::string withoutDisk(const Relocation::Candidate& candidate) {
    return candidate.regrows ? "an empty folder on the Mac: the cache builds again"
                             : "unavailable until the disk is connected";
}

MoveFacts moveFacts(const MoveSource& source) {
    MoveFacts facts;
    for (const Relocation::Record& r : records(source.recordsFile)) {
        std::error_code error;
        if (!std::filesystem::exists(r.destination, error)) facts.unplugged.insert(r.id);
    }
    if (source.candidates) facts.candidates = source.candidates(source.home, measureTimeout);
    if (source.disks) facts.disks = source.disks();
    // Read again: a move finished while the candidates were measured shows too.
    facts.moved = records(source.recordsFile);
    return facts;
}

Table movePreview(const MoveSource& source) { return movePreview(moveFacts(source)); }

Table movePreview(const MoveFacts& facts) {
    List items;
    for (const Relocation::Candidate& c : facts.candidates) items.push_back(candidate(c));
    List disks;
    for (const Relocation::Disk& d : facts.disks) disks.push_back(disk(d));
    List movedList;
    for (const Relocation::Record& r : facts.moved) movedList.push_back(moved(r, !facts.unplugged.count(r.id)));

    return Table{
        {"items", std::move(items)},
        {"disks", std::move(disks)},
        {"moved", std::move(movedList)},
        {"note", "Nothing was moved. Show this to the owner, then ask with suggest_move; the owner picks the disk and "
                 "confirms in Tavrin Kelvane."},
    };
}

}  // namespace Compact
