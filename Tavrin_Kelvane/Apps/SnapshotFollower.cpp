/*
 * Passes monitor snapshots to a view's update function, at once while the view is visible and
 * otherwise on its next Show event.
 */
#include "Tavrin_Kelvane/Apps/SnapshotFollower.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <QEvent>
#include <QWidget>

// The view becomes the parent, so the follower is deleted with it and view_ never outlives its
// widget.
SnapshotFollower::SnapshotFollower(QWidget& view, Monitor& monitor, std::function<void(const VantorSnapshot&)> update)
    : QObject(&view), view_(view), monitor_(monitor), update_(std::move(update)) {
    view_.installEventFilter(this);
    connect(&monitor_, &Monitor::changed, this, [this](Monitor::Published which) {
        if (which != Monitor::Published::snapshot) return;
        if (view_.isVisible()) refresh();
        else behind_ = true;
    });
    refresh();
}

void SnapshotFollower::refresh() {
    behind_ = false;
    if (const std::optional<VantorSnapshot>& snapshot = monitor_.snapshot()) update_(*snapshot);
}

bool SnapshotFollower::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::Show && behind_) refresh();
    return QObject::eventFilter(watched, event);
}
