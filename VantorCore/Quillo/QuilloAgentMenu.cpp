/*
 * Arranges a flat agent list in three steps: split programs from templates and bucket the
 * templates by prefix, turn the large enough buckets into groups, then move programs into the
 * groups named like them. Templates left without a group become the loose ones, and input order is
 * kept within each list.
 */
#include "VantorCore/Quillo/QuilloAgentMenu.hpp"

#include <algorithm>
#include <map>
#include <set>

QuilloAgentMenu::QuilloAgentMenu(const std::vector<QuilloAgent>& agents) {
    std::vector<std::string> prefixes;
    std::map<std::string, std::vector<QuilloAgent>> buckets;
    std::vector<QuilloAgent> templates;
    for (const QuilloAgent& agent : agents) {
        if (!agent.templated) {
            programs.push_back(agent);
            continue;
        }
        templates.push_back(agent);
        const std::size_t dash = agent.name.find('-');
        // "-x", "x-" and "x" give no usable prefix; they stay in `templates` and end up loose.
        if (dash == std::string::npos || dash == 0 || dash + 1 == agent.name.size()) continue;
        const std::string prefix = agent.name.substr(0, dash);
        // The map sorts by key, so `prefixes` keeps the order of first appearance for the groups.
        if (!buckets.contains(prefix)) prefixes.push_back(prefix);
        buckets[prefix].push_back(agent);
    }
    std::set<std::string> grouped;
    for (const std::string& prefix : prefixes) {
        const std::vector<QuilloAgent>& bucket = buckets[prefix];
        if (bucket.size() < 2) continue;
        Group group{prefix, {}};
        for (const QuilloAgent& agent : bucket) {
            group.items.push_back({agent, agent.name.substr(prefix.size() + 1)});
            grouped.insert(agent.name);
        }
        groups.push_back(std::move(group));
    }
    for (const QuilloAgent& agent : templates) {
        if (!grouped.contains(agent.name)) loose.push_back(agent);
    }
    for (Group& group : groups) {
        auto program = std::find_if(programs.begin(), programs.end(), [&](const QuilloAgent& a) { return a.name == group.name; });
        if (program == programs.end()) continue;
        // The program is copied into the group before the erase, which invalidates `program`.
        group.items.insert(group.items.begin(), Item{*program, group.name});
        programs.erase(program);
    }
}
