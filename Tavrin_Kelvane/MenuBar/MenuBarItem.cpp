/*
 * Ties one system tray icon to a shared popover and a context menu. A plain click toggles the
 * popover, the menu quits the application or emits the removal signal, and each call to show
 * compares the new content with what was last sent before touching the tray.
 */
#include "Tavrin_Kelvane/MenuBar/MenuBarItem.hpp"

#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/MenuBar/TrayIcon.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

MenuBarItem::MenuBarItem(MenuBarPopover& popover, bool removable, QObject* parent)
    : QObject(parent), popover_(popover) {
    icon_ = new QSystemTrayIcon(this);
    menu_ = new QMenu();
    if (removable) {
        connect(menu_->addAction(QStringLiteral("Убрать из панели")), &QAction::triggered, this,
                &MenuBarItem::removeRequested);
    }
    connect(menu_->addAction(QStringLiteral("Выход")), &QAction::triggered, this, [] { QCoreApplication::quit(); });
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        const QRect at = icon_->geometry();
        // The tray may report no usable geometry; the popover then opens at the pointer.
        popover_.toggle(at.isValid() && !at.isEmpty() ? at.bottomLeft() : QCursor::pos());
    });
}

MenuBarItem::~MenuBarItem() {
    icon_->hide();
    delete menu_;  // a context menu has no parent: the item owns it
}

void MenuBarItem::show(const QImage& image, const ShortLabel& shortLabel, const QString& tooltip) {
    // The visibility test makes the first call set an icon even when the content equals the empty
    // initial values.
    if (image != shown_ || shortLabel != shortShown_ || !visible_) {
        shown_ = image;
        shortShown_ = shortLabel;
        icon_->setIcon(trayIcon(image, shortLabel, QGuiApplication::palette().color(QPalette::WindowText)));
    }
    if (icon_->toolTip() != tooltip) icon_->setToolTip(tooltip);
    if (!visible_) {
        // Shown only now, when the icon and tooltip are already set.
        icon_->show();
        visible_ = true;
    }
}

QString MenuBarItem::toolTip() const { return icon_->toolTip(); }

