/*
 * Filters, orders and sums the engine's records for the window's model and its message lines,
 * keeping no state of its own. A search takes two steps: nameSearch turns the app names into a
 * search, and filtered maps the positions it returns back to apps. Both steps must therefore see
 * the same list in the same order.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallLists.hpp"

#include "VantorCore/Text/Joined.hpp"

#include <algorithm>

namespace UninstallLists {

// The result is a view into the caller's characters and must not outlive them.
std::string_view trimmedQuery(std::string_view query) {
    const std::size_t first = query.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = query.find_last_not_of(" \t");
    // For " \tab " first is 2 and last is 3, so the length is 2 and "ab" remains.
    return query.substr(first, last - first + 1);
}

NameSearch nameSearch(const std::vector<Uninstall::App>& apps) {
    std::vector<std::string> names;
    names.reserve(apps.size());
    for (const Uninstall::App& app : apps) names.push_back(app.name);
    return NameSearch(names);
}

std::vector<Uninstall::App> filtered(const std::vector<Uninstall::App>& apps, std::string_view query,
                                     const NameSearch& names) {
    const std::string_view part = trimmedQuery(query);
    if (part.empty()) return apps;
    std::vector<Uninstall::App> out;
    for (const std::size_t i : names.matching(part)) {
        // A position past the end, from a search built over a longer list, is skipped rather than
        // read.
        if (i < apps.size()) out.push_back(apps[i]);
    }
    return out;
}

std::vector<Uninstall::App> filtered(const std::vector<Uninstall::App>& apps, std::string_view query) {
    // Checked here too, so that an empty query costs no search preparation.
    if (trimmedQuery(query).empty()) return apps;
    return filtered(apps, query, nameSearch(apps));
}

void sortBySize(std::vector<Uninstall::App>& apps) {
    std::stable_sort(apps.begin(), apps.end(), [](const Uninstall::App& a, const Uninstall::App& b) {
        const std::int64_t x = a.bytes.value_or(0), y = b.bytes.value_or(0);
        if (x != y) return x > y;
        return a.name < b.name;  // UTF-8 byte order is code-point order
    });
}

std::int64_t totalBytes(const Uninstall::App* selected, const std::vector<Uninstall::Leftover>& leftovers,
                        const std::set<std::string>& chosen) {
    std::int64_t total = selected ? selected->bytes.value_or(0) : 0;
    for (const Uninstall::Leftover& l : leftovers) {
        // A chosen path without a leftover in the list adds nothing.
        if (chosen.count(l.path)) total += l.bytes.value_or(0);
    }
    return total;
}

std::set<std::string> initiallyChosen(const std::vector<Uninstall::Leftover>& leftovers) {
    std::set<std::string> out;
    for (const Uninstall::Leftover& l : leftovers) {
        if (!l.byName) out.insert(l.path);
    }
    return out;
}

std::vector<Uninstall::Failure> kept(const std::vector<Uninstall::Failure>& failures) {
    std::vector<Uninstall::Failure> out;
    for (const Uninstall::Failure& f : failures) {
        if (f.kind != Uninstall::Failure::Kind::gone && f.kind != Uninstall::Failure::Kind::refused) out.push_back(f);
    }
    return out;
}

std::string appNames(const std::vector<Uninstall::Failure>& failures) {
    // The set also merges repeats: two failures of "B" and one of "A" give "A, B".
    std::set<std::string> names;  // std::string order is code-point order for UTF-8
    for (const Uninstall::Failure& f : failures) names.insert(f.app);
    return Text::joined(std::vector<std::string>(names.begin(), names.end()), ", ");
}

}  // namespace UninstallLists
