#pragma once
// What the event log lists: the loaded entries (else the monitor's own), without the
// service records unless the owner asks for them, those whose line holds the search (case
// ignored as the locale does), in the order given, as their display lines.

#include "VantorCore/Store/Action.hpp"

#include <string>
#include <vector>

namespace ActivityLines {

struct Line {
    std::string id;    // the entry's (`Action::id`), which tells the rows apart across reloads
    std::string text;
};
std::vector<Line> listed(const std::vector<VantorStore::Action>& entries, bool showService, const std::string& query,
                         Date now);
// Their texts alone.
std::vector<std::string> shown(const std::vector<VantorStore::Action>& entries, bool showService,
                               const std::string& query, Date now);

}  // namespace ActivityLines
