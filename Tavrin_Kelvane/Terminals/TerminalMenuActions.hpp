#pragma once
// What the terminal menus do that is not tied to one window: a new window, the terminal
// settings, the secure-input and shell-integration switches, the paste history, and the
// colour scheme of the current window (a scheme for the window alone, or the profile's).
// Also builds a pane's context menu. One per session-host client, on the GUI thread.

#include "Tavrin_Kelvane/Terminals/TerminalPasteHistory.hpp"

#include <QPoint>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class HostTerminalView;
class QMenu;
class QWidget;
class Terminals;

class TerminalMenuActions {
public:
    explicit TerminalMenuActions(Terminals& terminals);

    TerminalPasteHistory pasteHistory;
    // Seams: the settings window at the page it last showed, the settings window at its
    // terminal page, the scheme browser, and the folder of the shell start-up files.
    std::function<void()> showSettingsWindow;
    std::function<void()> showSettings;
    std::function<void()> showSchemeBrowser;
    std::filesystem::path shellIntegrationFolder;

    void newWindow();
    void openSettings();
    void settings();
    void showSchemes();
    void toggleSecureInput();
    bool secureInput() const;
    void toggleShellIntegration();
    bool shellIntegration() const;

    // The paste-history menu of the active window's focused pane, popped up in it; nothing
    // when the active window has no pane in focus.
    void showPasteHistory();
    // That menu for `pane`: one item per entry, or one disabled line when there is none.
    QMenu* pasteHistoryMenu(HostTerminalView& pane, QWidget* parent);
    // Types a history entry into `pane` as typed text: never bracketed, so a line feed at
    // its end runs the command as Return does; escapes removed as in a paste. The history
    // stays as it is.
    static void pasteItem(HostTerminalView& pane, const std::string& text);

    // A text as a menu item's title: each "&" shown, not taken for a shortcut letter.
    static QString itemTitle(QString text);

    // The names the scheme submenu lists: the recent ones, else the built-in ones.
    std::vector<std::string> schemeMenuNames() const;
    // "Цветовая схема": those names, "Все схемы…" and, with an override, "Как в профиле".
    QMenu* schemeSubmenu(const std::optional<std::string>& paneOverride, QWidget* parent);
    // Sets the current window's scheme when it has one, else the scheme its focused pane's
    // profile shows now (the default profile's without a window).
    void chooseScheme(const std::string& name);
    // Every pane of the current window shows its profile's scheme again.
    void clearWindowScheme();

    // The pane's own menu: copy, paste, splits, scheme, clear, close. Makes the pane the
    // focused one of its window first.
    QMenu* paneContextMenu(HostTerminalView& pane);

private:
    Terminals& terminals_;
};
