#include "VantorCore/Readings/ZombieReport.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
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

ZombieReport ZombieReport::summarize(const std::vector<ProcFs::Stat>& table) {
    std::unordered_map<std::int32_t, std::string> names;
    std::unordered_map<std::int32_t, int> zombiesOf;
    for (const ProcFs::Stat& s : table) {
        names[s.pid] = s.comm;
        if (s.state == 'Z') ++zombiesOf[s.ppid];
    }
    ZombieReport report;
    std::vector<Parent> parents;
    for (const auto& [ppid, n] : zombiesOf) {
        report.count += n;
        parents.push_back(Parent{ppid, "", n});
    }
    // Most first; among equal counts the lower pid first, so reports are repeatable.
    std::sort(parents.begin(), parents.end(), [](const Parent& a, const Parent& b) {
        return a.count != b.count ? a.count > b.count : a.pid < b.pid;
    });
    if (parents.size() > 3) parents.resize(3);
    for (Parent& p : parents) {
        auto it = names.find(p.pid);
        p.name = it == names.end() ? "?" : Utf8::repaired(it->second);
    }
    report.parents = std::move(parents);
    return report;
}
