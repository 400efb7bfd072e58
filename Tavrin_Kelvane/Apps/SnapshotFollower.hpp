#pragma once
// Keeps a view on the monitor's latest snapshot without working for a closed popover:
// each new snapshot is shown at once while the view is visible; a hidden view only
// notes that it is behind and catches up when it is shown again.

#include <QObject>

#include <functional>

class Monitor;
class QWidget;
struct VantorSnapshot;

class SnapshotFollower : public QObject {
public:
    // `update` gets the snapshot to show; it is called once now when there is one.
    SnapshotFollower(QWidget& view, Monitor& monitor, std::function<void(const VantorSnapshot&)> update);

    // Shows the monitor's snapshot now, visible or not.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& view_;
    Monitor& monitor_;
    std::function<void(const VantorSnapshot&)> update_;
    bool behind_ = false;
};
