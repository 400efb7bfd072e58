#pragma once
// The menu bar of a terminal window: window, tab, split, session and closing commands under
// "Оболочка", paste history and find in "Правка", font sizes, the hot-key window and colour
// schemes in "Вид", pane navigation in "Окно", the settings, the terminal settings and secure
// keyboard entry in the application menu. ⌘ is Ctrl+Shift here, ⌥ Alt: every plain
// Ctrl+letter stays the shell's.

#include <QKeySequence>
#include <QString>

#include <vector>

class QMenuBar;
class TerminalTabWindow;

namespace TerminalCommands {

struct Item {
    QString menu;
    QString title;
    QKeySequence shortcut;
};

// The items in menu order (dividers left out), with their shortcuts.
const std::vector<Item>& items();

// Builds the window's menu bar; its commands act on the window's current tab.
void install(TerminalTabWindow& window);

// Runs the menu command titled `title` on the window, as its menu item would; false when
// there is no such command.
bool run(TerminalTabWindow& window, const QString& title);
// The shortcut of the menu command titled `title`, as the desktop writes it; empty for
// none.
QString shortcutText(const QString& title);

}  // namespace TerminalCommands
