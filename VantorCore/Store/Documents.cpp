#include "VantorCore/Store/Documents.hpp"

#include "VantorCore/Store/ActionLog.hpp"

#include <cstdio>
#include <ctime>

namespace VantorStore {

void writeDocumentBytes(const fs::path& file, const std::string& bytes, mode_t mode) {
    Files::createDirectories(file.parent_path(), 0700);
    Files::writeAtomically(file, bytes, mode);
}

std::optional<fs::path> setAside(const fs::path& file) {
    fs::path aside = file;
    aside += ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (std::rename(file.c_str(), aside.c_str()) != 0) return std::nullopt;
    log(Action{Clock::now(), "vantor", "document_set_aside", 0, file.filename().string(),
               "could not be decoded; kept as " + aside.filename().string()});
    return aside;
}

}  // namespace VantorStore
