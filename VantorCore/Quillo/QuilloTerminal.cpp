/*
 * Finds the terminal a process belongs to by indexing the terminals by pid and climbing the
 * process's parents, starting with the process itself.
 */
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <map>
#include <set>

std::optional<QuilloTerminal> QuilloTerminal::enclosing(std::int32_t pid,
                                                        const std::vector<QuilloTerminal>& terminals,
                                                        const ParentOf& parentOf) {
    std::map<std::int32_t, const QuilloTerminal*> byPid;
    // emplace keeps an existing entry, which makes the first terminal win for a shared pid.
    for (const QuilloTerminal& terminal : terminals)
        if (terminal.pid) byPid.emplace(*terminal.pid, &terminal);
    std::set<std::int32_t> seen;
    std::optional<std::int32_t> current = pid;
    while (current && *current > 1) {
        // Ends the walk if parentOf's answers form a loop.
        if (!seen.insert(*current).second) return std::nullopt;
        if (auto found = byPid.find(*current); found != byPid.end()) return *found->second;
        current = parentOf(*current);
    }
    return std::nullopt;
}
