#pragma once
// The multiplexer's menus: its terminals grouped by workspace, each with a dot in its
// state's colour and entries to open it, only watch it or (for terminals this system
// started) end it; and the entries that start a new terminal, empty or with an agent.
// Texts from outside show as written: no rich text, and "&" marks no shortcut.

#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"

#include <QIcon>
#include <QPalette>

#include <functional>
#include <optional>
#include <string>

class QMenu;

namespace QuilloMenus {

// Opens a terminal in a terminal window; read-only with `observe`.
using Open = std::function<void(const QuilloTerminal& terminal, bool observe)>;
// Starts a new terminal, with an agent or the multiplexer's default program.
using Start = std::function<void(const std::optional<std::string>& agent)>;

// Adds the terminal list: per group a title line (disabled), the terminals, then the
// shells under "Оболочки (N)".
void addTerminals(QMenu& menu, QuilloModel& model, const Open& open);
// Adds "Новый терминал quillo" (Ctrl+Alt+Shift+T with `shortcut`) and the agents' submenu;
// nothing while the client is not installed.
void addNew(QMenu& menu, const QuilloModel& model, bool shortcut, const Start& start);
// A 10 × 10 dot: orange blocked, red error, blue working, green done, grey otherwise.
QIcon statusDot(const QuilloTerminal& terminal, const QPalette& palette);

}  // namespace QuilloMenus
