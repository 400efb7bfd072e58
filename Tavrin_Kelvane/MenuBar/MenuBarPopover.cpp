#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"

#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Windows/SettleLayouts.hpp"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A toggle this soon after the panel closed is the click that closed it.
constexpr qint64 closingClickMs = 300;

}  // namespace

MenuBarPopover::MenuBarPopover(Monitor& monitor, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new MenuView(monitor, {}, this);
    layout->addWidget(view_);
}

MenuPage MenuBarPopover::page() const { return view_->page(); }

void MenuBarPopover::hideEvent(QHideEvent* event) {
    closed_.start();
    view_->closed();
    QWidget::hideEvent(event);
}

void MenuBarPopover::toggle(const QPoint& at) {
    if (isVisible()) {
        close();
        return;
    }
    if (closed_.isValid() && closed_.elapsed() < closingClickMs) return;
    view_->closed();
    view_->opened();
    // Measured with the rows the page shows now, so it is placed at its true size.
    settleLayouts(*this);
    adjustSize();
    // Below the item where there is room, else above it; always inside the screen.
    QRect frame(at, size());
    if (QScreen* screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        if (frame.bottom() > room.bottom()) frame.moveBottom(at.y());
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
    }
    move(frame.topLeft());
    show();
    raise();
    activateWindow();
}

void dismissMenuBarWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<MenuBarPopover*>(window) && window->isVisible()) window->close();
    }
}
