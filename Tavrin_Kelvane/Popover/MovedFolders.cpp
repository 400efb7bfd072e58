#include "Tavrin_Kelvane/Popover/MovedFolders.hpp"

#include "Tavrin_Kelvane/Move/MoveWording.hpp"

namespace MovedFolders {

std::map<std::string, std::vector<Relocation::Record>> movedFoldersByVolume(const std::vector<Relocation::Record>& records) {
    std::map<std::string, std::vector<Relocation::Record>> byVolume;
    for (const Relocation::Record& record : records) byVolume[record.volumeName].push_back(record);
    return byVolume;
}

std::vector<Row> rows(const std::vector<Relocation::Record>& records) {
    std::vector<Row> rows;
    // std::map orders its keys by plain byte comparison, as the rows are ordered.
    for (const auto& [volume, moved] : movedFoldersByVolume(records)) {
        Row row{volume, {}};
        for (const Relocation::Record& record : moved) {
            if (!row.names.empty()) row.names += ", ";
            row.names += movableFolderTitle(record.id, record.title);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string rowText(const Row& row) { return "«" + row.volumeName + "» не подключён: " + row.names; }

std::string movableFolderTitle(const std::string& id, const std::string& title) { return ::moveTitle(id, title); }

}  // namespace MovedFolders
