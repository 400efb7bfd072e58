// The records of moved folders: one JSON array in relocations.json, or in the file that
// TAVRIN_RELOCATIONS_FILE names.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/Environment.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace Relocation {

// Loads and saves the list of moved folders as a whole, so changing one record means reading the
// list, altering it and saving it all. The overloads without a path go through recordsFile(),
// which is asked anew on each call.
fs::path recordsFile() {
    if (std::optional<std::string> file = Environment::variable("TAVRIN_RELOCATIONS_FILE")) return *file;
    return VantorStore::directory() / "relocations.json";
}

std::vector<Record> records() { return records(recordsFile()); }

std::vector<Record> records(const fs::path& file) {
    // No document to read gives an empty list, not an error.
    return VantorStore::readDocument<std::vector<Record>>(file).value_or(std::vector<Record>{});
}

void saveRecords(const std::vector<Record>& list) { saveRecords(list, recordsFile()); }

void saveRecords(const std::vector<Record>& list, const fs::path& file) {
    VantorStore::ensureDirectory(VantorStore::directory());
    std::optional<std::string> bytes = Json::toJson(list, Json::Form::store, true);
    // A list that cannot be turned into JSON leaves the existing file untouched.
    if (!bytes) return;
    VantorStore::writeDocumentBytes(file, *bytes + "\n");
}

}  // namespace Relocation
