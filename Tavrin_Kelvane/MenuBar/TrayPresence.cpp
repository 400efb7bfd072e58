/*
 * Looks for a tray once the event loop runs, then once a second until one is found or the looks
 * run out. Either way the timer stops before the callback.
 */
#include "Tavrin_Kelvane/MenuBar/TrayPresence.hpp"

#include "Tavrin_Kelvane/MenuBar/TrayHost.hpp"

#include <QGuiApplication>
#include <QTimer>

#include <cmath>

TrayPresence::TrayPresence(std::function<void()> found, std::function<void()> absent, double patience,
                           std::function<bool()> available, QObject* parent)
    : QObject(parent), found_(std::move(found)), absent_(std::move(absent)), available_(std::move(available)) {
    if (!available_) available_ = [] { return TrayHost::present(); };
    // Without a screen there is nothing to wait for.
    screenless_ = QGuiApplication::platformName() == "offscreen";
    // One look comes on top of these: with a patience of 30 the first is at 0 s and the 31st, at
    // about 30 s, gives up.
    looksLeft_ = screenless_ ? 0 : static_cast<int>(std::ceil(patience));
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TrayPresence::look);
    QTimer::singleShot(0, this, &TrayPresence::look);
}

void TrayPresence::look() {
    if (!screenless_ && available_()) {
        timer_->stop();
        found_();
        return;
    }
    if (looksLeft_-- <= 0) {
        timer_->stop();
        absent_();
        return;
    }
    if (!timer_->isActive()) timer_->start();
}
