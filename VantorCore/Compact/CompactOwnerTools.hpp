#pragma once
// The answers agents read about the owner's tools: a disk usage report, the entries of
// cleanup and uninstall previews, the move preview and an action of the log. They only
// describe; the texts steer agents to proposals the owner confirms.

#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Store/Action.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Compact {

// The kind of a path (its safety and English texts), for the owner's home folder.
using KindOf = std::function<DiskUsage::Kind(const std::string& path)>;

// The report's tree down to `depth` (0: the root folder alone), its largest files,
// advice, recent growth and the volume's free-space change over the last 7 days.
Table diskReport(const DiskUsage::Report& report, int depth, const KindOf& kindOf, const Surroundings& around);
// The same with the kinds of the owner's home folder and this process's surroundings.
Table diskReport(const DiskUsage::Report& report, int depth);

// A mounted disk: name, path, startup, external, format and its sizes in GiB.
Table diskVolume(const DiskUsage::Volume& volume);

Table cleanupItem(const Cleanup::Item& item);
// A byte count as GiB, one decimal.
Value gbValue(std::int64_t bytes);
Table installedApp(const Uninstall::App& app);
Table leftover(const Uninstall::Leftover& leftover);
Table action(const VantorStore::Action& action);

// Where the move preview takes what it lists.
struct MoveSource {
    std::string home;                      // the owner's home folder
    std::filesystem::path recordsFile;     // the records of moved folders
    std::function<std::vector<Relocation::Candidate>(const std::string& home, double timeout)> candidates;
    std::function<std::vector<Relocation::Disk>()> disks;
};

// What the move preview shows, gathered once: the folders that can be moved, measured;
// the disks that can take them; what was moved before, and which of those have no copy
// where their disk should be (the disk is not connected).
struct MoveFacts {
    std::vector<Relocation::Candidate> candidates;
    std::vector<Relocation::Disk> disks;
    std::vector<Relocation::Record> moved;
    std::set<std::string> unplugged;  // ids of moved folders
};
MoveFacts moveFacts(const MoveSource& source);
// The same for this machine's owner.
MoveFacts moveFacts();

// What becomes of a folder while its disk is away.
std::string withoutDisk(const Relocation::Candidate& candidate);

// The facts as agents read them.
Table movePreview(const MoveFacts& facts);
// The folders that can be moved, the disks that can take them and what was moved
// before, with whether its disk is connected now.
Table movePreview(const MoveSource& source);
// The same for this machine's owner.
Table movePreview();

}  // namespace Compact
