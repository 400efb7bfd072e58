#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <cerrno>
#include <chrono>
#include <map>
#include <string_view>
#include <unistd.h>

namespace VantorStore {

namespace {

constexpr double appAliveAge = 20;

double ageOf(const VantorSnapshot& snapshot, Date now) {
    return std::chrono::duration<double>(now - snapshot.metrics.timestamp).count();
}

// The data directory a process works on, worked out as directory() works it out, from the
// environment the process started with; absent when that cannot be read, with the errno
// of the read in `readError`.
std::optional<fs::path> dataDirectoryOf(const fs::path& procRoot, std::int32_t pid, std::uint32_t uid, int& readError) {
    const fs::path folder = procRoot / std::to_string(pid);
    const std::optional<std::string> block = Files::read(folder / "environ");
    if (!block) {
        readError = errno;
        return std::nullopt;
    }
    std::map<std::string_view, std::string> variables;
    std::string_view rest = *block;
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find('\0'));
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        const auto equals = entry.find('=');
        if (equals != std::string_view::npos) variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    auto value = [&](std::string_view name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    const char* homeValue = value("HOME");
    const fs::path home = homeValue && *homeValue ? fs::path(homeValue) : Paths::userDatabaseHome(uid).value_or("/");
    std::string store = value("TAVVAN_STORE_DIR") ? value("TAVVAN_STORE_DIR") : "";
    if (!store.empty() && fs::path(store).is_relative()) {
        std::error_code error;
        const fs::path cwd = fs::read_symlink(folder / "cwd", error);
        if (!error) store = (cwd / store).string();
    }
    return resolveDirectory(store.c_str(), Paths::xdgBase(value("XDG_DATA_HOME"), home, ".local/share")).lexically_normal();
}

}  // namespace

fs::path statusFile() { return directory() / "status.json"; }
fs::path lineageFile() { return directory() / "lineage.json"; }

void saveStatus(const VantorSnapshot& snapshot) { saveStatus(snapshot, statusFile()); }
void saveStatus(const VantorSnapshot& snapshot, const fs::path& file) {
    if (std::optional<std::string> bytes = Json::toJson(snapshot, Json::Form::store))
        replaceRenewedDocument(file, *bytes, 0600);
}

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
    return cachedStatus(appAliveAge, file, now) || appProcessRunning(procRoot, file.parent_path());
}

bool appProcessRunning() { return appProcessRunning(ProcFs::defaultRoot, directory()); }

bool appProcessRunning(const fs::path& procRoot, const fs::path& dataDirectory) {
    const std::uint32_t me = ::getuid();
    const fs::path ours = dataDirectory.lexically_normal();
    for (std::int32_t pid : ProcessTable::allPids(procRoot)) {
        auto reading = ProcessTable::basic(pid, procRoot);
        if (!reading || reading->uid != me) continue;
        if (reading->name != "Tavrin Kelvane" && reading->name != "Tavrin Vantor") continue;
        // One that has ended and waits for its parent to collect it is no application.
        auto ended = [](const ProcessReading& r) { return r.state == 'Z' || r.state == 'X'; };
        if (ended(*reading)) continue;
        // One whose environment cannot be read counts: it may well be ours. One that ended
        // before its environment was read does not, nor one whose memory is already gone
        // (the read says ESRCH): an application quitting at that moment is no application
        // to ask.
        int readError = 0;
        const std::optional<fs::path> theirs = dataDirectoryOf(procRoot, pid, me, readError);
        if (!theirs) {
            if (readError == ESRCH) continue;
            const auto again = ProcessTable::basic(pid, procRoot);
            if (!again || again->startTicks != reading->startTicks || ended(*again)) continue;
        }
        if (!theirs || *theirs == ours) return true;
    }
    return false;
}

}  // namespace VantorStore
