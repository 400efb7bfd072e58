#pragma once
// The popover a menu-bar item opens: a frameless popup at the item that holds the menu
// view (Tavrin_Kelvane/Popover/MenuView.hpp). Every item opens it at the load page.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"

#include <QElapsedTimer>
#include <QWidget>

class MenuView;
class Monitor;

class MenuBarPopover : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarPopover(Monitor& monitor, QWidget* parent = nullptr);

    // Opens the panel near `at` (a point on the screen), or closes it when it is open.
    void toggle(const QPoint& at);
    // The page the panel shows; every opening starts at the load page.
    MenuPage page() const;
    MenuView& view() { return *view_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    MenuView* view_ = nullptr;
    // Since the panel last closed: a click on its item closes a popup before the item
    // hears of it, and that click must not open the panel again.
    QElapsedTimer closed_;
};

// Closes every open menu-bar panel; windows that open from the panel call it first.
void dismissMenuBarWindow();
