#pragma once
// The texts and grouping of the multiplexer's menus, plain C++ beside the views.

#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <optional>
#include <string>
#include <vector>

namespace QuilloMenuTexts {

// Terminals of one workspace (the address before its first "/"), in the list's order.
struct Group {
    std::optional<std::string> workspace;
    std::vector<QuilloTerminal> terminals;
    friend bool operator==(const Group&, const Group&) = default;
};

// The groups in the order their first terminal comes; terminals without a workspace form
// one group of their own.
std::vector<Group> groups(const std::vector<QuilloTerminal>& terminals);
// "quillo · WORKSPACE", or "quillo".
std::string groupTitle(const Group& group);
// The agent, its display name when different, " — " and the state's summary when there
// is one; at most 80 characters (79 and "…"), in at most 8 bytes per character.
std::string menuTitle(const QuilloTerminal& terminal, AppLanguage language);
// The agent, and its display name when different: what the confirmation names.
std::string killTitle(const QuilloTerminal& terminal);
// A text for a menu entry: "&" doubled, so it shows and marks no shortcut.
std::string entryText(const std::string& text);

}  // namespace QuilloMenuTexts
