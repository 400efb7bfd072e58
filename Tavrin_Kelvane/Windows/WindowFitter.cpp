/*
 * Resizes a window to its size hint, with the height capped, and remembers the size it ended up
 * with. A later fit goes ahead only while the window is still within a pixel of that size.
 */
#include "Tavrin_Kelvane/Windows/WindowFitter.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

std::optional<int> usableHeight(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    return screen->availableGeometry().height();
}

}  // namespace

bool WindowFitter::mayFit(const std::optional<QSize>& last, QSize current) {
    if (!last) return true;
    return std::abs(current.width() - last->width()) <= 1 && std::abs(current.height() - last->height()) <= 1;
}

// Only the height is capped: a usable height of 1080 leaves at most 1020.
QSize WindowFitter::fitted(QSize needed, std::optional<int> usableHeight) {
    const int limit = usableHeight ? *usableHeight - screenMargin : heightWithoutScreen;
    return {needed.width(), std::min(needed.height(), limit)};
}

void WindowFitter::fitFixed(QWidget* window) {
    if (window == nullptr) return;
    // The previous call's fixed size is lifted first, or the resize could not leave it.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    fit(window);
    window->setFixedSize(window->size());
}

void WindowFitter::fit(QWidget* window) {
    if (window == nullptr || !mayFit(last_, window->size())) return;
    window->resize(fitted(window->sizeHint(), usableHeight(*window)));
    last_ = window->size();
}
