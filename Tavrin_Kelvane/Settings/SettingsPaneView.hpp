#pragma once
// One pane of the settings: its views stacked 18 apart with a margin of 20, 680 wide (the
// terminal pane 760), as the settings window's tab shows it inside its scroll area. The
// documentation pictures draw a pane on its own through this view as well.

#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <QWidget>

class Monitor;
class TerminalServices;

class SettingsPaneView : public QWidget {
public:
    static constexpr int contentWidth = 680;
    // The terminal page is wider: a list of profiles beside a form.
    static constexpr int terminalWidth = 760;

    // `terminals`: the application's terminal windows; without them the terminal pane is empty.
    SettingsPaneView(SettingsPane pane, Monitor& monitor, QWidget* parent = nullptr, TerminalServices* terminals = nullptr);

    SettingsPane pane() const { return pane_; }

private:
    SettingsPane pane_;
};
