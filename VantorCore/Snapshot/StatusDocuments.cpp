#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <chrono>
#include <unistd.h>

namespace VantorStore {

namespace {

constexpr double appAliveAge = 20;

double ageOf(const VantorSnapshot& snapshot, Date now) {
    return std::chrono::duration<double>(now - snapshot.metrics.timestamp).count();
}

}  // namespace

fs::path statusFile() { return directory() / "status.json"; }
fs::path lineageFile() { return directory() / "lineage.json"; }

void saveStatus(const VantorSnapshot& snapshot) { saveStatus(snapshot, statusFile()); }
void saveStatus(const VantorSnapshot& snapshot, const fs::path& file) { writeJSON(snapshot, file, 0600); }

std::optional<VantorSnapshot> cachedStatus(double maxAge) { return cachedStatus(maxAge, statusFile(), Clock::now()); }

std::optional<VantorSnapshot> cachedStatus(double maxAge, const fs::path& file, Date now) {
    auto snapshot = readDocument<VantorSnapshot>(file);
    if (!snapshot || !(maxAge >= ageOf(*snapshot, now))) return std::nullopt;
    return snapshot;
}

void saveLineage(const Lineage& lineage) { saveLineage(lineage, lineageFile()); }

void saveLineage(const Lineage& lineage, const fs::path& file) {
    if (lineage.empty() && !Files::exists(file)) return;
    writeJSON(lineage, file);
}

Lineage loadLineage() { return loadLineage(lineageFile()); }
Lineage loadLineage(const fs::path& file) { return readDocument<Lineage>(file).value_or(Lineage{}); }

bool appIsRunning() { return appIsRunning(statusFile(), Clock::now(), ProcFs::defaultRoot); }

bool appIsRunning(const fs::path& file, Date now, const fs::path& procRoot) {
    return cachedStatus(appAliveAge, file, now) || appProcessRunning(procRoot);
}

bool appProcessRunning() { return appProcessRunning(ProcFs::defaultRoot); }

bool appProcessRunning(const fs::path& procRoot) {
    const std::uint32_t me = ::getuid();
    for (std::int32_t pid : ProcessTable::allPids(procRoot)) {
        auto reading = ProcessTable::basic(pid, procRoot);
        if (!reading || reading->uid != me) continue;
        if (reading->name == "Tavrin Kelvane" || reading->name == "Tavrin Vantor") return true;
    }
    return false;
}

}  // namespace VantorStore
