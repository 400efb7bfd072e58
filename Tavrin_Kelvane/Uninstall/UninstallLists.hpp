#pragma once
// The uninstaller window's list rules, plain functions over the engine's records: the
// search, the order of the app list, the chosen size and the failures worth keeping.

#include "Tavrin_Kelvane/Uninstall/NameSearch.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace UninstallLists {

// The query with spaces and tabs trimmed from both ends (newlines stay).
std::string_view trimmedQuery(std::string_view query);

// All apps for an empty trimmed query; otherwise those whose name contains it as the
// locale sees it (case ignored), in the apps' order.
std::vector<Uninstall::App> filtered(const std::vector<Uninstall::App>& apps, std::string_view query);
// The same over a search prepared for the apps' names (in their order).
std::vector<Uninstall::App> filtered(const std::vector<Uninstall::App>& apps, std::string_view query,
                                     const NameSearch& names);
// A search over the apps' names.
NameSearch nameSearch(const std::vector<Uninstall::App>& apps);

// Larger size first (an absent size counts 0), equal sizes by name in code-point order;
// stable.
void sortBySize(std::vector<Uninstall::App>& apps);

// The app's size plus the sizes of the chosen leftovers; absent sizes count 0.
std::int64_t totalBytes(const Uninstall::App* selected, const std::vector<Uninstall::Leftover>& leftovers,
                        const std::set<std::string>& chosen);

// The paths of the leftovers not found by name alone: they start chosen.
std::set<std::string> initiallyChosen(const std::vector<Uninstall::Leftover>& leftovers);

// The failures worth a retry (neither gone nor refused), in their order.
std::vector<Uninstall::Failure> kept(const std::vector<Uninstall::Failure>& failures);

// The distinct app names of the failures, in code-point order, joined with ", ".
std::string appNames(const std::vector<Uninstall::Failure>& failures);

}  // namespace UninstallLists
