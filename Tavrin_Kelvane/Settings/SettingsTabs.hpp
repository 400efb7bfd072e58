#pragma once
// The settings window's content: a row of tab buttons (symbol over title), one per pane
// that has a tab, over a stack of scroll areas, each holding its pane's views 680 wide with
// a margin of 20. Selecting a tab remembers the pane under "settingsPane" and fits the
// window around the pane: its natural height within the screen, its top edge kept unless
// that would take the window off its screen. No tab is ever narrower than its title: the
// window is as wide as the row of tabs where the screen holds it, and the row scrolls
// sideways where it does not.

#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPaneView.hpp"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

class Monitor;
class QAbstractButton;
class QButtonGroup;
class QFrame;
class QScrollArea;
class QStackedWidget;
class TerminalServices;

class SettingsTabs : public QWidget {
public:
    static constexpr int contentWidth = SettingsPaneView::contentWidth;
    // The terminal page is wider: a list of profiles beside a form.
    static constexpr int terminalWidth = SettingsPaneView::terminalWidth;

    // `terminals`: the application's terminal windows, whose page the tabs then show.
    SettingsTabs(Monitor& monitor, bool hasFans, QWidget* parent = nullptr, TerminalServices* terminals = nullptr);

    // Shows the tab of `pane` (the general pane for one without a tab) and fits the window.
    void select(SettingsPane pane);
    SettingsPane selected() const;
    const std::vector<SettingsPane>& panes() const { return panes_; }

    QAbstractButton* tabButton(SettingsPane pane) const;
    QScrollArea* scrollArea(SettingsPane pane) const;
    // The views a pane shows, inside its scroll area.
    QWidget* content(SettingsPane pane) const;

    // The pane's natural size: its views' whole height at the content width.
    QSize naturalSize(SettingsPane pane) const;
    // Titles and sizes the window this sits in for `pane`.
    void fit(SettingsPane pane);

protected:
    // The shown pane's content asked for a new layout: the window is fitted again once
    // its natural size has changed.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The owner made the window narrower or wider: the tab row's scroll bar comes or goes,
    // and the shown pane follows the window's width.
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectIndex(int index);
    // The height the window gives what is not the pane: the tab row and the divider.
    int chromeHeight() const;
    // Gives the tab row the height it takes in a window `width` wide: with a scroll bar
    // under the tabs when they are wider.
    void fitTabRow(int width);
    // Makes the pane's views as wide as a window `width` wide leaves them beside the
    // pane's scroll bar, and never narrower than they need.
    void fitPageWidth(SettingsPane pane, int width);

    Monitor& monitor_;
    TerminalServices* terminals_ = nullptr;
    std::vector<SettingsPane> panes_;
    QButtonGroup* buttons_ = nullptr;
    QScrollArea* tabRow_ = nullptr;
    QWidget* bar_ = nullptr;
    QFrame* divider_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::vector<QScrollArea*> areas_;
    // The natural size the last fit used, and whether a second look is on its way.
    QSize fittedNatural_;
    bool refitPending_ = false;
};
