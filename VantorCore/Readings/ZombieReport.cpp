#include "VantorCore/Readings/ZombieReport.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

ZombieReport ZombieReport::read() { return read(ProcFs::defaultRoot); }

// Linux: the table is every numeric entry of the proc root with its stat file; a zombie
// is state 'Z', its parent the ppid field, the name the command name of stat.
ZombieReport ZombieReport::read(const std::filesystem::path& procRoot) {
    std::vector<ProcFs::Stat> table;
    for (std::int32_t pid : ProcFs::pids(procRoot)) {
        if (auto s = ProcFs::stat(procRoot, pid)) table.push_back(std::move(*s));
    }
    return summarize(table);
}

namespace {

// The report from the number of zombies of each parent; `nameOf(pid)` is the parent's
// command name, or nothing when the table does not hold it.
template <class NameOf>
ZombieReport reportOf(const std::unordered_map<std::int32_t, int>& zombiesOf, NameOf nameOf) {
    ZombieReport report;
    std::vector<ZombieReport::Parent> parents;
    for (const auto& [ppid, n] : zombiesOf) {
        report.count += n;
        parents.push_back(ZombieReport::Parent{ppid, "", n});
    }
    // Most first; among equal counts the lower pid first, so reports are repeatable.
    std::sort(parents.begin(), parents.end(), [](const ZombieReport::Parent& a, const ZombieReport::Parent& b) {
        return a.count != b.count ? a.count > b.count : a.pid < b.pid;
    });
    if (parents.size() > 3) parents.resize(3);
    for (ZombieReport::Parent& p : parents) {
        std::optional<std::string> name = nameOf(p.pid);
        p.name = name ? Utf8::repaired(*name) : "?";
    }
    report.parents = std::move(parents);
    return report;
}

}  // namespace

ZombieReport ZombieReport::summarize(const std::vector<ProcFs::Stat>& table) {
    std::unordered_map<std::int32_t, const ProcFs::Stat*> byPid;
    std::unordered_map<std::int32_t, int> zombiesOf;
    for (const ProcFs::Stat& s : table) {
        byPid[s.pid] = &s;
        if (s.state == 'Z') ++zombiesOf[s.ppid];
    }
    return reportOf(zombiesOf, [&](std::int32_t pid) -> std::optional<std::string> {
        auto it = byPid.find(pid);
        if (it == byPid.end()) return std::nullopt;
        return it->second->comm;
    });
}

ZombieReport ZombieReport::of(const ProcessMap& table) {
    std::unordered_map<std::int32_t, int> zombiesOf;
    for (const auto& [pid, r] : table) {
        if (r.state == 'Z') ++zombiesOf[r.ppid];
    }
    return reportOf(zombiesOf, [&](std::int32_t pid) -> std::optional<std::string> {
        auto it = table.find(pid);
        if (it == table.end()) return std::nullopt;
        return it->second.commandName;
    });
}
