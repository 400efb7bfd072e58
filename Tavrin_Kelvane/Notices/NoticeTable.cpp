/*
 * A short list searched from the front, with JSON storage beside it. The changing methods touch
 * memory only, so the caller must call save for a change to outlast the run.
 */
#include "Tavrin_Kelvane/Notices/NoticeTable.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <algorithm>

std::optional<std::uint32_t> NoticeTable::idOf(const std::string& identifier) const {
    for (const Notice& n : notices) {
        if (n.identifier == identifier) return n.id;
    }
    return std::nullopt;
}

void NoticeTable::set(const std::string& identifier, std::uint32_t id) {
    for (Notice& n : notices) {
        if (n.identifier == identifier) {
            // A known identifier keeps its place and only its id changes, so going through set
            // leaves one row per identifier.
            n.id = id;
            return;
        }
    }
    notices.push_back({identifier, id});
}

bool NoticeTable::erase(const std::string& identifier) {
    return std::erase_if(notices, [&](const Notice& n) { return n.identifier == identifier; }) > 0;
}

// An id that is not in the table gives false, which lets the caller skip a needless save.
bool NoticeTable::eraseID(std::uint32_t id) {
    return std::erase_if(notices, [&](const Notice& n) { return n.id == id; }) > 0;
}

std::filesystem::path NoticeTable::defaultFile() { return Paths::productCache() / "notices.json"; }

NoticeTable NoticeTable::load(const std::filesystem::path& file) {
    const std::optional<std::string> text = Files::read(file);
    // A missing file and one that does not decode both end as a table with no server and no
    // notices.
    if (!text) return {};
    return Json::fromJson<NoticeTable>(*text, Json::Form::store).value_or(NoticeTable{});
}

bool NoticeTable::save(const std::filesystem::path& file) const {
    const std::optional<std::string> text = Json::toJson(*this, Json::Form::store);
    // The chain stops at the first failure, so the file is not touched unless the text was encoded
    // and the folder exists.
    return text && Files::createDirectories(file.parent_path()) && Files::writeAtomically(file, *text, 0600);
}
