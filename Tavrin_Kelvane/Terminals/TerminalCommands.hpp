#pragma once
// The menu bar of a terminal window: window, tab, split, session and closing commands under
// "Оболочка", find in "Правка", font sizes and the hot-key window in "Вид", pane navigation
// in "Окно", secure keyboard entry in the application menu. ⌘ is Ctrl+Shift here, ⌥ Alt:
// every plain Ctrl+letter stays the shell's.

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

}  // namespace TerminalCommands
