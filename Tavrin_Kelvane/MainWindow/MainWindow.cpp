#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"

#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"

#include <QVBoxLayout>

namespace {

QPointer<MainWindow> openedWindow;

bool sectionBuilt(MainSection section) { return section == MainSection::queue; }

}  // namespace

MainWindow* MainWindow::existing() { return openedWindow.data(); }

void MainWindow::show(Monitor& monitor, std::optional<MainSection> section) {
    dismissMenuBarWindow();
    if (openedWindow && openedWindow->monitor_ != &monitor) delete openedWindow.data();
    if (!openedWindow) {
        openedWindow = new MainWindow(monitor);
        // The window goes with its monitor.
        QObject::connect(&monitor, &QObject::destroyed, [] { delete openedWindow.data(); });
    }
    if (section && sectionBuilt(*section)) openedWindow->showSection(*section);
    openedWindow->QWidget::show();
    openedWindow->raise();
    openedWindow->activateWindow();
}

MainWindow::MainWindow(Monitor& monitor) : QWidget(nullptr), monitor_(&monitor) {
    setWindowTitle(QStringLiteral("Tavrin Kelvane"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    showSection(MainSection::queue);
}

void MainWindow::showSection(MainSection section) {
    if (content_ && section == section_) return;
    delete content_;
    section_ = section;
    content_ = new QueueView(*monitor_, std::nullopt, this);
    layout_->addWidget(content_);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (monitor_) monitor_->setWatching(true);
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (monitor_) monitor_->setWatching(false);
}
