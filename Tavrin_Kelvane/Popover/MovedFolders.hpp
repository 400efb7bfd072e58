#pragma once
// The load page's notice of folders moved to an external disk that is not connected
// now: one row per disk, naming its folders.

#include "VantorCore/Relocation/Relocation.hpp"

#include <map>
#include <string>
#include <vector>

namespace MovedFolders {

// The records of each disk, each list in the order given.
std::map<std::string, std::vector<Relocation::Record>> movedFoldersByVolume(const std::vector<Relocation::Record>& records);

struct Row {
    std::string volumeName;
    std::string names;  // the folders' titles joined with ", "
    friend bool operator==(const Row&, const Row&) = default;
};

// One row per disk, ordered by the disk's name (plain byte comparison); none for no records.
std::vector<Row> rows(const std::vector<Relocation::Record>& records);

// "«<disk>» не подключён: <names>".
std::string rowText(const Row& row);

// The move window's title of a movable folder: the catalogue's own title for one of its
// ids, in the window's language, else the title its record gives.
std::string movableFolderTitle(const std::string& id, const std::string& title);

}  // namespace MovedFolders
