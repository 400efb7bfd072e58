#pragma once
// The views of one settings pane, stacked 18 apart with a margin of 20, at the pane's
// fixed width (680, the terminal page 760): what a tab of the settings window scrolls, and
// what a picture of a pane shows on its own. At a larger text size the page is as wide as
// its views need, and the window may widen it further to its own width.

#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <QWidget>

class Monitor;
class TerminalServices;

class SettingsPaneView : public QWidget {
public:
    static constexpr int contentWidth = 680;
    static constexpr int terminalWidth = 760;

    // `terminals`: the application's terminal windows, whose page the terminal pane shows
    // (empty without them).
    SettingsPaneView(SettingsPane pane, Monitor& monitor, TerminalServices* terminals = nullptr,
                     QWidget* parent = nullptr);

    SettingsPane pane() const { return pane_; }
    // The pane's width at the default text size, and the width its views need at the text
    // size they have now: that one, or more where a larger text does not fit in it.
    int baseWidth() const;
    int neededWidth() const;

private:
    SettingsPane pane_;
};
