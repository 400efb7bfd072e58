/*
 * Replaces documents on disk and moves undecodable ones out of the way, leaving a line in the
 * action log for each one moved.
 */
#include "VantorCore/Store/Documents.hpp"

#include "VantorCore/Store/ActionLog.hpp"


namespace VantorStore {

void writeDocumentBytes(const fs::path& file, const std::string& bytes, mode_t mode) {
    Files::createDirectories(file.parent_path(), 0700);
    Files::writeAtomically(file, bytes, mode);
}

void replaceRenewedDocument(const fs::path& file, const std::string& bytes, mode_t mode) {
    // Whatever made the first try fail, the folders are made and one more try follows, whose
    // result is dropped.
    if (Files::replaceUnsynced(file, bytes, mode)) return;
    Files::createDirectories(file.parent_path(), 0700);
    Files::replaceUnsynced(file, bytes, mode);
}

std::optional<fs::path> setAside(const fs::path& file) {
    std::optional<fs::path> aside = Files::renameAside(file);
    if (!aside) return std::nullopt;
    log(Action{Clock::now(), "vantor", "document_set_aside", 0, file.filename().string(),
               "could not be decoded; kept as " + aside->filename().string()});
    return aside;
}

}  // namespace VantorStore
