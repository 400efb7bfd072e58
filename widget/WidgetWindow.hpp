#pragma once
// The desktop widget's window on an X display: frameless, kept below other windows, on
// every desktop, outside the task bar and the pager, never taking the focus. It shows the
// timeline's one entry, renews it 300 s later on the clock that counts through sleep and
// reads it again when the application replaces "widget-reload" (at most ten reads a
// second) or makes the folder that holds it. It can be dragged; a click opens the application; its menu changes the size,
// opens the application or takes the widget off the desktop for good.

#include "widget/LoadWidget.hpp"
#include "widget/WidgetInstance.hpp"

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

class WidgetWindow : public QWidget {
    Q_OBJECT

public:
    WidgetWindow(LoadWidget::Family family, WidgetInstance instance, LoadWidget::Provider provider = {});
    ~WidgetWindow() override;

    LoadWidget::Family family() const { return family_; }
    // Shows the window in its size's place on the screen, its desktop hints set before it
    // is first mapped.
    void present();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void reload();
    void reloadAsked();
    void watchReloads();
    void readReloads();
    void armRenewal(double bootSeconds);
    void setDesktopHints();
    void placeOnScreen();
    void changeFamily(LoadWidget::Family family);
    void openApplication();
    void removeFromDesktop();

    LoadWidget::Family family_;
    WidgetInstance instance_;
    LoadWidget::Provider provider_;
    std::optional<LoadWidget::Entry> entry_;

    int renewal_ = -1;  // a timerfd on CLOCK_BOOTTIME
    int reloads_ = -1;  // inotify on the group folder
    int watch_ = -1;     // on the group folder
    int ancestor_ = -1;  // on the nearest folder above it while it is missing
    QSocketNotifier* renewalNotifier_ = nullptr;
    QSocketNotifier* reloadNotifier_ = nullptr;
    QTimer* pendingReload_ = nullptr;
    QElapsedTimer lastLoad_;

    std::optional<QPoint> pressed_;  // where a press began, in the window
    bool dragging_ = false;
};
