#pragma once
// How multiplexer terminals are named, described and ordered for the owner, and the
// terminal address a session of the session host shows.

#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillo {

struct StateTexts {
    std::string en;
    std::string ru;
    std::string he;
};

// The shell programs a terminal may run between agents.
extern const std::vector<std::string_view> shellNames;

// The name, else the last non-empty piece of the address, else the address.
std::string displayName(const QuilloTerminal& terminal);
// The address before its first "/"; nothing without one.
std::optional<std::string> workspace(const QuilloTerminal& terminal);
bool isBlocked(const QuilloTerminal& terminal);
// No state, and the agent, dashes trimmed from both ends, is one of the shell names.
bool isShell(const QuilloTerminal& terminal);
// The state's words in the three languages; nothing for a state without them.
std::optional<StateTexts> stateTexts(const QuilloTerminal& terminal);
// The state's words and the trimmed message, joined with " · "; Hebrew marked right to
// left and the message isolated in it.
std::string summary(const QuilloTerminal& terminal, AppLanguage language);
// blocked 0, error 1, working 2, done 3, anything else 4.
int stateRank(const QuilloTerminal& terminal);
// Terminals without a workspace first, then by workspace, state rank and address.
bool displayOrder(const QuilloTerminal& a, const QuilloTerminal& b);
std::vector<QuilloTerminal> sortedForDisplay(std::vector<QuilloTerminal> terminals);

// Compares texts with runs of digits by their value at any length, everything else by
// code point, case counting: negative, zero or positive.
int numericCompare(std::string_view a, std::string_view b);

// True for a non-empty text of letters, marks and digits of any script, ".", "_" and "-"
// only: what the pieces of a terminal's address and an agent's name are made of.
bool isNameText(std::string_view text);

// The multiplexer address a session titled "quillo ADDRESS" shows: one or two pieces
// split at "/", none empty, of letters, marks, digits, ".", "_" and "-" only.
std::optional<std::string> addressInSessionTitle(std::string_view title);

}  // namespace Quillo
