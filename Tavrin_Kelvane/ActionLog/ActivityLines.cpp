#include "Tavrin_Kelvane/ActionLog/ActivityLines.hpp"

#include "Tavrin_Kelvane/ActionLog/ActionLogLine.hpp"
#include "VantorCore/Text/LocaleContains.hpp"

namespace ActivityLines {

std::vector<Line> listed(const std::vector<VantorStore::Action>& entries, bool showService, const std::string& query,
                         Date now) {
    std::vector<Line> lines;
    for (const VantorStore::Action& entry : entries) {
        if (!showService && serviceActionKinds().contains(entry.kind)) continue;
        std::string line = actionLogLine(entry, now);
        if (!query.empty() && !Text::localeContains(line, query)) continue;
        lines.push_back({entry.id(), std::move(line)});
    }
    return lines;
}

std::vector<std::string> shown(const std::vector<VantorStore::Action>& entries, bool showService,
                               const std::string& query, Date now) {
    std::vector<std::string> texts;
    for (Line& line : listed(entries, showService, query, now)) texts.push_back(std::move(line.text));
    return texts;
}

}  // namespace ActivityLines
