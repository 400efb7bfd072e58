#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"

#include "Tavrin_Kelvane/Guard/GuardLine.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int lineWidth = 360;
constexpr int margin = 12;
// A toggle this soon after the panel closed is the click that closed it.
constexpr qint64 closingClickMs = 300;

}  // namespace

MenuBarPopover::MenuBarPopover(Monitor& monitor, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), monitor_(monitor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    line_ = new QLabel(this);
    line_->setWordWrap(true);
    line_->setFixedWidth(lineWidth);
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(line_);
    // The overload guard's line, while it acts; "Продолжить" continues the tree as the owner.
    guard_ = new GuardLine(monitor_.overloadGuard(), [this](std::int32_t root) { monitor_.resumeOverloadGuard(root, "owner"); },
                           this);
    guard_->setFixedWidth(lineWidth);
    layout->addWidget(guard_);
    auto* quit = new QPushButton(QStringLiteral("Выход"), this);
    connect(quit, &QPushButton::clicked, this, [] { QCoreApplication::quit(); });
    layout->addWidget(quit, 0, Qt::AlignRight);
    connect(&monitor_, &Monitor::changed, this, [this](Monitor::Published which) {
        if (which == Monitor::Published::snapshot && isVisible()) refresh();
        if (which == Monitor::Published::overloadGuard) showGuard();
    });
    refresh();
}

QString MenuBarPopover::line() const { return line_->text(); }

void MenuBarPopover::refresh() {
    const auto& snapshot = monitor_.snapshot();
    line_->setText(snapshot ? QString::fromStdString(Compact::line(*snapshot)) : QStringLiteral("…"));
    showGuard();
}

void MenuBarPopover::showGuard() {
    guard_->setState(monitor_.overloadGuard());
    guard_->setVisible(monitor_.overloadGuard().isActing());
    adjustSize();
}

void MenuBarPopover::hideEvent(QHideEvent* event) {
    closed_.start();
    QWidget::hideEvent(event);
}

void MenuBarPopover::toggle(const QPoint& at) {
    if (isVisible()) {
        close();
        return;
    }
    if (closed_.isValid() && closed_.elapsed() < closingClickMs) return;
    page_ = MenuPage::load;
    refresh();
    // Below the item where there is room, else above it; always inside the screen.
    QRect frame(at, sizeHint());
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
