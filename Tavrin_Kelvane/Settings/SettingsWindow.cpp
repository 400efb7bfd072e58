#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"

#include "Platform/HostStats.hpp"
#include "Platform/ProcFs.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/GuardOptions.hpp"
#include "Tavrin_Kelvane/Options/QueueGuardOptions.hpp"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

namespace SettingsWindow {

namespace {

constexpr int margin = 20;
constexpr int spacing = 12;
constexpr int windowWidth = 460;

QPointer<QWidget> shown;

// The helper's state comes from the monitor's fan controller; without a monitor, from
// one of the window's own.
class Window : public QWidget {
public:
    Window() {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Настройки"));
        setFixedWidth(windowWidth);
        Monitor* monitor = Monitor::shared();
        if (!monitor) ownFans_ = std::make_unique<FanController>();
        const FanController& fans = monitor ? monitor->fans() : *ownFans_;
        if (monitor) connect(monitor, &QObject::destroyed, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(spacing);
        layout->addWidget(new QueueGuardOptions(this));
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        layout->addWidget(divider);
        layout->addWidget(new GuardOptions(fans, GuardOptions::storedSimulators(), GuardOptions::storedCeiling(),
                                           HostStats::physicalMemory(ProcFs::defaultRoot), this));
        layout->addStretch(1);
    }

private:
    std::unique_ptr<FanController> ownFans_;
};

}  // namespace

void show(std::string_view) {
    dismissMenuBarWindow();
    if (!shown) shown = new Window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

QWidget* window() { return shown; }

}  // namespace SettingsWindow
