#include "Tavrin_Kelvane/Popover/MovedFolders.hpp"

#include "Tavrin_Kelvane/Move/MoveWording.hpp"
#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"

#include <QString>

namespace MovedFolders {

std::map<std::string, std::vector<Relocation::Record>> movedFoldersByVolume(const std::vector<Relocation::Record>& records) {
    std::map<std::string, std::vector<Relocation::Record>> byVolume;
    for (const Relocation::Record& record : records) byVolume[record.volumeName].push_back(record);
    return byVolume;
}

namespace {

// A right-to-left title inside the Russian line: isolated, it reads in its own order, and
// kept on one line, it is not split between two.
std::string inItsOwnOrder(const std::string& title) {
    const QString text = QString::fromStdString(title);
    if (!text.isRightToLeft()) return title;
    QString whole = text;
    whole.replace(QChar(' '), QChar(0x00A0));
    return QueueTexts::isolated(whole.toStdString());
}

}  // namespace

std::vector<Row> rows(const std::vector<Relocation::Record>& records) {
    std::vector<Row> rows;
    // std::map orders its keys by plain byte comparison, as the rows are ordered.
    for (const auto& [volume, moved] : movedFoldersByVolume(records)) {
        Row row{volume, {}};
        for (const Relocation::Record& record : moved) {
            if (!row.names.empty()) row.names += ", ";
            row.names += inItsOwnOrder(movableFolderTitle(record.id, record.title));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string rowText(const Row& row) { return "«" + row.volumeName + "» не подключён: " + row.names; }

std::string movableFolderTitle(const std::string& id, const std::string& title) { return ::moveTitle(id, title); }

}  // namespace MovedFolders
