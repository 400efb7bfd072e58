/*
 * Groups terminals by workspace and composes their menu titles; `menuTitle` builds on `killTitle`,
 * so the menu and the confirmation name a terminal alike.
 */
#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"

#include "VantorCore/Quillo/QuilloDisplay.hpp"
#include "VantorCore/Text/Graphemes.hpp"

namespace QuilloMenuTexts {

std::vector<Group> groups(const std::vector<QuilloTerminal>& terminals) {
    std::vector<Group> found;
    for (const QuilloTerminal& terminal : terminals) {
        const std::optional<std::string> workspace = Quillo::workspace(terminal);
        // Two absent workspaces compare equal, which gathers such terminals into one group.
        // `insert` returns a fresh iterator, so `group` stays valid when the vector grows.
        auto group = std::find_if(found.begin(), found.end(), [&](const Group& g) { return g.workspace == workspace; });
        if (group == found.end()) group = found.insert(found.end(), Group{workspace, {}});
        group->terminals.push_back(terminal);
    }
    return found;
}

std::string groupTitle(const Group& group) { return group.workspace ? "quillo · " + *group.workspace : "quillo"; }

std::string killTitle(const QuilloTerminal& terminal) {
    const std::string name = Quillo::displayName(terminal);
    return name == terminal.agent ? terminal.agent : terminal.agent + " " + name;
}

std::string menuTitle(const QuilloTerminal& terminal, AppLanguage language) {
    std::string title = killTitle(terminal);
    const std::string summary = Quillo::summary(terminal, language);
    if (!summary.empty()) title += " — " + summary;
    return Text::clipped(title, 80, "…");
}

// Works byte by byte, which suits UTF-8 because "&" is never part of a longer character: "a&b"
// becomes "a&&b". Apply it after clipping, so a doubled pair is neither counted nor cut.
std::string entryText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

}  // namespace QuilloMenuTexts
