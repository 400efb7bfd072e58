#pragma once
// One item in the menu bar: its icon and tooltip, the panel a left click opens or closes,
// and a context menu to quit or, for a metric's own item, to take it out of the bar.

#include "Tavrin_Kelvane/MenuBar/BarLabel.hpp"

#include <QImage>
#include <QObject>
#include <QString>

class MenuBarPopover;
class QMenu;
class QSystemTrayIcon;

class MenuBarItem : public QObject {
    Q_OBJECT

public:
    // `removable`: a metric's own item, which the owner can take out of the menu bar.
    MenuBarItem(MenuBarPopover& popover, bool removable, QObject* parent = nullptr);
    ~MenuBarItem() override;

    // Shows `image` (only its alpha counts) in the panel's text colour, or `shortLabel`
    // where the tray gives the item less room than the image needs (TrayIcon), and the
    // tooltip; nothing is sent to the tray when nothing changed.
    void show(const QImage& image, const ShortLabel& shortLabel, const QString& tooltip);
    QString toolTip() const;
    // What the item shows now (the image before it is tinted).
    const QImage& image() const { return shown_; }

Q_SIGNALS:
    // The owner chose "Убрать из панели".
    void removeRequested();

private:
    MenuBarPopover& popover_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QImage shown_;
    ShortLabel shortShown_;
    bool visible_ = false;
};
