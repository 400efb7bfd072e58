#pragma once
// The panel a menu-bar item opens: a frameless popup at the item with the load in one
// line, the overload guard's line while the guard acts, and a way to quit. Every item opens it at the load page.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"

#include <QElapsedTimer>
#include <QWidget>

class Monitor;
class GuardLine;
class QLabel;

class MenuBarPopover : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarPopover(Monitor& monitor, QWidget* parent = nullptr);

    // Opens the panel near `at` (a point on the screen), or closes it when it is open.
    void toggle(const QPoint& at);
    // The page the panel shows; every opening starts at the load page.
    MenuPage page() const { return page_; }
    QString line() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showGuard();

    Monitor& monitor_;
    QLabel* line_ = nullptr;
    GuardLine* guard_ = nullptr;
    MenuPage page_ = MenuPage::load;
    // Since the panel last closed: a click on its item closes a popup before the item
    // hears of it, and that click must not open the panel again.
    QElapsedTimer closed_;
};

// Closes every open menu-bar panel; windows that open from the panel call it first.
void dismissMenuBarWindow();
