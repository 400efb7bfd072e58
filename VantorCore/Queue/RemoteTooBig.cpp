#include "VantorCore/Queue/RemoteRun.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <map>
#include <memory>

namespace RemoteTooBig {

namespace fs = std::filesystem;

namespace {

// Member name to the time of the last `remember`.
using Memory = std::map<std::string, Date>;

std::string keyOf(const std::string& repoKey, const std::string& command) { return Snapshot::sha256Hex(repoKey + "\n" + command); }

fs::path lockFile(const fs::path& dataDirectory) { return dataDirectory / "remote-too-big.lock"; }

// The members still counting at `now`: younger than `keep`, or stored with a later time.
Memory counting(Memory memory, Date now) {
    std::erase_if(memory, [&](const auto& member) { return !(Clock::secondsBetween(member.second, now) < keep); });
    return memory;
}

std::optional<Memory> decoded(const fs::path& file) {
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return std::nullopt;
    return Json::fromJson<Memory>(*bytes, Json::Form::reference);
}

}  // namespace

fs::path fileURL(const fs::path& dataDirectory) { return dataDirectory / "remote-too-big.json"; }

void remember(const std::string& repoKey, const std::string& command, Date now) {
    remember(VantorStore::directory(), repoKey, command, now);
}

void remember(const fs::path& dataDirectory, const std::string& repoKey, const std::string& command, Date now) {
    std::string key = keyOf(repoKey, command);
    if (key.empty()) return;
    fs::path file = fileURL(dataDirectory);
    try {
        // Senders of several processes remember at once: each change is made whole under
        // the lock file, so none loses the others' members.
        Files::FileLock lock = Files::FileLock::acquire(lockFile(dataDirectory));
        std::optional<Memory> stored = decoded(file);
        if (!stored && Files::exists(file)) VantorStore::setAside(file);
        Memory memory = counting(stored.value_or(Memory{}), now);
        memory[key] = now;
        if (std::optional<std::string> bytes = Json::toJson(memory, Json::Form::reference))
            VantorStore::writeDocumentBytes(file, *bytes);
    } catch (const Files::FileError&) {
        // Without the lock file nothing can be written there either; the rule only forgets.
    }
}

std::optional<Date> since(const std::string& repoKey, const std::string& command, Date now) {
    return since(VantorStore::directory(), repoKey, command, now);
}

// Reads without the lock: the file is only ever replaced whole.
std::optional<Date> since(const fs::path& dataDirectory, const std::string& repoKey, const std::string& command,
                          Date now) {
    Memory memory = counting(decoded(fileURL(dataDirectory)).value_or(Memory{}), now);
    auto found = memory.find(keyOf(repoKey, command));
    if (found == memory.end()) return std::nullopt;
    return found->second;
}

}  // namespace RemoteTooBig
