#pragma once
// One item in the menu bar: its icon and tooltip, the panel a left click opens or closes,
// and a context menu to quit or, for a metric's own item, to take it out of the bar.

#include <QIcon>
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

    // Shows `image` (only its alpha counts) in the panel's text colour, and the tooltip;
    // nothing is sent to the tray when neither changed.
    void show(const QImage& image, const QString& tooltip);
    QString toolTip() const;

Q_SIGNALS:
    // The owner chose "Убрать из панели".
    void removeRequested();

private:
    MenuBarPopover& popover_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QImage shown_;
    bool visible_ = false;
};

// A wide label image in the panel's text colour, centred in a square (tray icons are square).
QIcon squareTrayIcon(const QImage& image, const QColor& foreground);
