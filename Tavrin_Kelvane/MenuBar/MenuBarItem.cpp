#include "Tavrin_Kelvane/MenuBar/MenuBarItem.hpp"

#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/MenuBar/TemplateImage.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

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
        popover_.toggle(at.isValid() && !at.isEmpty() ? at.bottomLeft() : QCursor::pos());
    });
}

MenuBarItem::~MenuBarItem() {
    icon_->hide();
    delete menu_;  // a context menu has no parent: the item owns it
}

void MenuBarItem::show(const QImage& image, const QString& tooltip) {
    if (image != shown_ || !visible_) {
        shown_ = image;
        icon_->setIcon(squareTrayIcon(image, QGuiApplication::palette().color(QPalette::WindowText)));
    }
    if (icon_->toolTip() != tooltip) icon_->setToolTip(tooltip);
    if (!visible_) {
        icon_->show();
        visible_ = true;
    }
}

QString MenuBarItem::toolTip() const { return icon_->toolTip(); }

QIcon squareTrayIcon(const QImage& image, const QColor& foreground) {
    if (image.isNull()) return {};
    QImage coloured = templateImage(image, foreground);
    coloured.setDevicePixelRatio(1);  // placed pixel for pixel
    const int side = std::max(coloured.width(), coloured.height());
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage(QPoint((side - coloured.width()) / 2, (side - coloured.height()) / 2), coloured);
    painter.end();
    return QIcon(QPixmap::fromImage(square));
}
