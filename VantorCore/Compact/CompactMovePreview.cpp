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
        {"without_disk", c.regrows ? "an empty folder on the Mac: the cache builds again"
                                   : "unavailable until the disk is connected"},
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

Table movePreview(const MoveSource& source) {
    std::set<std::string> unplugged;
    for (const Relocation::Record& r : records(source.recordsFile)) {
        std::error_code error;
        if (!std::filesystem::exists(r.destination, error)) unplugged.insert(r.id);
    }

    List items;
    if (source.candidates) {
        for (const Relocation::Candidate& c : source.candidates(source.home, measureTimeout)) items.push_back(candidate(c));
    }
    List disks;
    if (source.disks) {
        for (const Relocation::Disk& d : source.disks()) disks.push_back(disk(d));
    }
    // Read again: a move finished while the candidates were measured shows too.
    List movedList;
    for (const Relocation::Record& r : records(source.recordsFile)) movedList.push_back(moved(r, !unplugged.count(r.id)));

    return Table{
        {"items", std::move(items)},
        {"disks", std::move(disks)},
        {"moved", std::move(movedList)},
        {"note", "Nothing was moved. Show this to the owner, then ask with suggest_move; the owner picks the disk and "
                 "confirms in Tavrin Kelvane."},
    };
}

}  // namespace Compact
